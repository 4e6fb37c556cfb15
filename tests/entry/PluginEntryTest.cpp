// The built module as a host sees it: its exported symbols, its two plug-in records and the
// declarations it registers, in their fixed order and with their fields.
#include "host/CKBaseManager.h"
#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKPluginRecord.h"
#include "player/app/ModuleLoader.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Kept as the one place in this file where the module's location is taken from, so the export
// tests and the fixture look at the same built library.
std::string ModulePath() { return TestModulePath(); }

// Names of the symbols a shared object defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    // The whole file is read as raw bytes because the ELF structures are then overlaid on the
    // buffer at their file offsets. A path that cannot be opened leaves the vector empty.
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // A missing file, or one shorter than an ELF header, yields an empty set rather than an error.
    // A caller that only checks for the absence of a name therefore has to check for a present one
    // too.
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    // e_shoff is the file offset of the section header table. The lookup goes through sections,
    // using the 64-bit layouts, so an image with no section headers gives no names.
    auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        // Only the dynamic symbol table counts, since it is what the loader resolves against. The
        // ordinary SHT_SYMTAB would also list file-local functions.
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // For a symbol table section, sh_link holds the index of the string table its names live
        // in.
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (size_t s = 0; s < count; ++s) {
            int binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are imports from other libraries, and local ones cannot be bound
            // from outside. Weak definitions stay in because inline functions and template
            // instances are emitted that way and are exported just like global ones.
            if (symbols[s].st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
                continue;
            // st_name is a byte offset into the string table, where each name ends in a NUL. The
            // set stores its own copy, so the names outlive the buffer.
            names.insert(bytes.data() + strings.sh_offset + symbols[s].st_name);
        }
    }
    return names;
}

// Comparing whole sets fails in both directions: when an entry point is missing and when a helper
// leaks out of the module. The expected names are plain, so the functions need C linkage; a
// mangled C++ name would not match.
TEST(ModuleExports, ExactlyTheThreeEntryPoints)
{
    std::set<std::string> expected = {"CKGetPluginInfoCount", "CKGetPluginInfo", "RegisterBehaviorDeclarations"};
    EXPECT_EQ(DefinedDynamicSymbols(ModulePath()), expected);
}

// The host library ships the host's operations and nothing that only tests use.
TEST(HostExports, NoTestHooks)
{
    std::string module = ModulePath();
    // The host library is looked for beside the module: "/out/m.so" keeps "/out/" and gets the
    // library name appended. For a path without a slash, npos + 1 wraps to 0, the prefix is empty
    // and the name is relative to the working directory.
    std::string host = module.substr(0, module.find_last_of('/') + 1) + "libkinemora-host.so";
    std::set<std::string> names = DefinedDynamicSymbols(host);
    // Matches a part of the name because a mangled C++ symbol contains the function's plain name
    // between its length and its parameter types.
    auto defines = [&](const char* part) {
        for (const std::string& name : names)
            if (name.find(part) != std::string::npos)
                return true;
        return false;
    };
    // This has to accompany the check below: with an unreadable library the set is empty, and the
    // absence of the hook alone would then pass.
    EXPECT_TRUE(defines("CreateCKBehaviorPrototype")) << "the host library was read";
    EXPECT_FALSE(defines("FailPrototypeCreations"));
}

// Loads the module once for the whole suite and shares it through a static pointer. The tests call
// function pointers and read records that belong to the module, so it has to stay loaded until the
// last of them has finished.
class ModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Stored before Load is tried, so that the tear-down deletes the object even when loading
        // fails and the assertion leaves this function early.
        Module = new LoadedModule();
        std::string error;
        ASSERT_TRUE(Module->Load(ModulePath(), error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete Module;
        Module = nullptr;
    }
    static LoadedModule* Module;
};
LoadedModule* ModuleTest::Module = nullptr;

// Holds just the fields in which the two records differ. The values they share are written
// directly in the test's loop.
struct RecordExpectation {
    CKGUID guid;
    const char* description;
    const char* title;
    CKDWORD type;
};

// The records are read in the order 1, 0, 1, 0, so the expected fields must hold without record 0
// being read first and again on a second reading. The position in the expected array is the
// record's index in the module.
TEST_F(ModuleTest, TwoRecordsWithTheirFieldsWhateverTheCallOrder)
{
    const RecordExpectation expected[] = {
        {CKGUID(0x3C936933, 0x6A5B71C9), "3D Transformation building blocks", "3D Transformations", 4},
        {CKGUID(0x2AF20FE2, 0x3C0570A7), "Portals Manager", "Portals Manager", 3},
    };
    // Fatal, because the lines below index records 0 and 1.
    ASSERT_EQ(Module->GetRecords().size(), 2u);
    // Two distinct addresses rule out one shared buffer refilled for each index, which would show
    // the same record twice.
    EXPECT_NE(Module->GetRecords()[0], Module->GetRecords()[1]);
    for (int round = 0; round < 2; ++round)
        for (int i : {1, 0}) {
            const CKPluginRecord& r = *Module->GetRecords()[i];
            SCOPED_TRACE(r.Title.CStr());
            EXPECT_EQ(r.Guid, expected[i].guid);
            EXPECT_EQ(r.Reserved, 0u);
            EXPECT_STREQ(r.Description.CStr(), expected[i].description);
            EXPECT_STREQ(r.Author.CStr(), "Melkoran");
            EXPECT_STREQ(r.Title.CStr(), expected[i].title);
            EXPECT_EQ(r.Version, 1u);
            EXPECT_EQ(r.Type, expected[i].type);
            // EXPECT_STREQ tells a null pointer from an empty string, so this field must point to
            // a real, empty text.
            EXPECT_STREQ(r.FixedText, "");
        }
    const CKPluginRecord& behaviors = *Module->GetRecords()[0];
    EXPECT_EQ(behaviors.InitFct, nullptr) << "the behaviours need no set-up per context";
    EXPECT_EQ(behaviors.ExitFct, nullptr);
}

// Follows the manager through two contexts: created by InitFct, kept on a second InitFct, removed
// by ExitFct, with a repeated ExitFct still returning 0. Both contexts are emptied before they go
// out of scope.
TEST_F(ModuleTest, TheManagerRecordMakesOneManagerPerContextAndDeletesIt)
{
    const CKPluginRecord& record = *Module->GetRecords()[1];
    ASSERT_NE(record.InitFct, nullptr);
    ASSERT_NE(record.ExitFct, nullptr);
    const CKGUID guid(0x2AF20FE2, 0x3C0570A7);
    CKContext a, b;
    EXPECT_EQ(record.InitFct(&a), 0);
    EXPECT_EQ(record.InitFct(&b), 0);
    CKBaseManager* manager = a.GetManagerByGuid(guid);
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetName(), "Portals Manager");
    EXPECT_NE(b.GetManagerByGuid(guid), manager) << "one per context";
    EXPECT_EQ(record.InitFct(&a), 0);
    EXPECT_EQ(a.GetManagerByGuid(guid), manager) << "a context keeps the one it has";
    // Together with the unchanged pointer above, a count of 1 shows that the second InitFct added
    // no further manager beside the first.
    EXPECT_EQ(a.GetManagerCount(), 1);

    EXPECT_EQ(record.ExitFct(&a), 0);
    EXPECT_EQ(a.GetManagerByGuid(guid), nullptr);
    EXPECT_EQ(record.ExitFct(&a), 0) << "none left: nothing to do";
    EXPECT_EQ(record.ExitFct(&b), 0);
    EXPECT_EQ(b.GetManagerCount(), 0);
}

// Every behaviour the module carries, in registration order.
struct DeclarationRow {
    // The rows are brace-initialised by position, so reordering these fields means reordering
    // every row of the table.
    const char* name;
    const char* category;
    CKGUID guid;
    CKDWORD version;
    CK_CLASSID classId;
    const char* description;
    // Both flag words are compared for equality, not tested bit by bit, so an additional flag on a
    // prototype fails as well as a missing one.
    CKDWORD prototypeFlags;
    CKDWORD behaviorFlags;
    // Says whether a callback function is set, not which one. When true, the callback mask is
    // checked too.
    bool callback;
};

// Short names that keep each row on one line. The Scale row gives a plain 0 instead of either of
// these and is held to exactly that value.
constexpr CKDWORD NORMAL = PROTOTYPE_FLAG_NORMAL, OBSOLETE = PROTOTYPE_FLAG_OBSOLETE;
constexpr CKDWORD TARGET = BEHAVIOR_FLAG_HAS_TARGET;
// Includes the target flag, so a row uses either TARGET or RESHAPES. The three rows that use it
// also have a callback, but a callback does not imply it: Position On Curve has one with TARGET
// alone.
constexpr CKDWORD RESHAPES = BEHAVIOR_FLAG_HAS_TARGET | BEHAVIOR_FLAG_RESHAPES_INPUTS;
const char* const BASIC = "3D Transformations/Basic";
const char* const CONSTRAINT = "3D Transformations/Constraint";
const char* const CURVE = "3D Transformations/Curve";
const char* const ANIMATION = "3D Transformations/Animation";
const char* const PORTALS = "Optimizations/Portals";

// A row's index is its registration index, counted from 0: 14 Basic rows take 0 to 13, five
// Constraint rows 14 to 18, and Move To is 19. Texts are compared character by character, so
// rewording a description in the module needs the same change here.
const DeclarationRow DECLARATIONS[] = {
    {"Add Child", BASIC, {0x45986587, 0x12654556}, 0x10000, 33, "Adds a child to the 3D Entity's hierarchy", NORMAL, TARGET, false},
    {"Scale", BASIC, {0x41236987, 0xA54A87A6}, 0x10000, 33, "Scales the 3D Entity (relatively to its current size or not).", 0, TARGET, false},
    {"Get Euler Orientation", BASIC, {0x0C4977A8, 0x6C645D14}, 0x10000, 33, "Gets the orientation of a 3D Entity with Euler angles.", OBSOLETE, TARGET, false},
    {"Rotate", BASIC, {0xFFFFFFEE, 0xEEFFFFFF}, 0x10000, 33, "Rotates the 3D Entity.", NORMAL, TARGET, false},
    {"Rotate Around", BASIC, {0xFDFD999E, 0xDEFEDED8}, 0x10000, 33, "Rotates a 3D Entity around another object.", NORMAL, TARGET, false},
    {"Set Scale", BASIC, {0x7A7A7A7A, 0x7A7A7A7A}, 0x10001, 33, "Sets the Scale of a 3D Entity.", OBSOLETE, TARGET, false},
    {"Set Euler Orientation", BASIC, {0x0C4966D8, 0x6C0C6D14}, 0x10000, 33, "Sets the orientation of a 3D Entity with Euler angles.", NORMAL, RESHAPES, true},
    {"Set Local Matrix", BASIC, {0x21F5F30D, 0x08D5A1DB}, 0x10000, 33, "Sets the Local Matrix of the 3D Entity.", NORMAL, TARGET, false},
    {"Set Orientation", BASIC, {0x625874AA, 0xAA694132}, 0x10000, 33, "Sets the orientation of a 3D Entity.", NORMAL, TARGET, false},
    {"Set Parent", BASIC, {0x9D9D9D98, 0x7E7A7F75}, 0x10000, 33, "Sets the Parent of a 3D Entity.", NORMAL, TARGET, false},
    {"Set Position", BASIC, {0xE456E78A, 0x456789AA}, 0x10000, 33, "Sets the Position of a 3D Entity.", NORMAL, TARGET, false},
    {"Set Quaternion Orientation", BASIC, {0x5AE25172, 0x5C781FAA}, 0x10000, 33, "Sets the orientation of a 3D Entity with a quaternion.", NORMAL, TARGET, false},
    {"Set World Matrix", BASIC, {0xAA4AA6F0, 0xDDEFDEF4}, 0x10000, 33, "Sets the World Matrix of a 3D Entity.", NORMAL, TARGET, false},
    {"Translate", BASIC, {0x000D000D, 0x000D000D}, 0x10000, 33, "Translates a 3D Entity.", NORMAL, TARGET, false},
    {"Billboard", CONSTRAINT, {0x641822B0, 0x15AA42D7}, 0x10000, 33, "Makes a 3dEntity act like a billboard sprite (with possible constant texture ratio for a face).", NORMAL, TARGET, false},
    {"Keep At Constant Distance", CONSTRAINT, {0xB7E6398A, 0x113C66DD}, 0x10000, 33, "Selected object will follow another object wherever it goes, keeping the same distance between them.", NORMAL, TARGET, false},
    {"Look At", CONSTRAINT, {0x26843971, 0x86249317}, 0x10000, 33, "Makes a 3D Entity's local Z axis point to a given position.", NORMAL, TARGET, false},
    {"Look At Pos", CONSTRAINT, {0xEE6E5E6E, 0xE6E6E6E6}, 0x10000, 33, "OBSOLETE - please see 'Look At' instead.", OBSOLETE, TARGET, false},
    {"Mimic", CONSTRAINT, {0x12DB7B06, 0x74C514C3}, 0x10000, 33, "Makes a 3D Entity copy the motion of another one.", NORMAL, TARGET, false},
    {"Move To", "3D Transformations/Movement", {0x010D010B, 0x011D010B}, 0x10005, 33, "Makes a 3D Entity move to a specified position.", NORMAL, RESHAPES, true},
    {"Add Control Point", CURVE, {0x1234EEFA, 0xFFAEC112}, 0x10000, 43, "Allows to extend a curve with a new control point", NORMAL, TARGET, false},
    {"Get Control Point Properties", CURVE, {0x1251EFFA, 0xAEBEC112}, 0x10000, 36, "Allows to get parameter values of a control point", NORMAL, TARGET, false},
    {"Get Curve Properties", CURVE, {0x1251ADFA, 0xAEBEC002}, 0x10000, 43, "Allows to get parameter values of curve", NORMAL, TARGET, false},
    {"Curve Follow", CURVE, {0x00ED010B, 0x00FD010B}, 0x10005, 33, "Moves a 3D Entity along a path.", NORMAL, RESHAPES, true},
    {"Remove Control Point", CURVE, {0x1234EFFA, 0xFFBEC112}, 0x10000, 43, "Allows to shoot a control point of the curve", NORMAL, TARGET, false},
    {"Set Control Point Properties", CURVE, {0x1254EFFA, 0xFEBEC112}, 0x10000, 36, "Allows to set parameter values of a control point", NORMAL, TARGET, false},
    {"Set Curve Properties", CURVE, {0x1257EFFA, 0xF7BEC112}, 0x10000, 43, "Allows to set parameter values of curve", NORMAL, TARGET, false},
    {"Position On Curve", CURVE, {0x676776D0, 0x20D457BD}, 0x10000, 33, "Places a 3D Entity at a specific position on a 3D Curve.", NORMAL, TARGET, true},
    {"Play Animation 3D Entity", ANIMATION, {0x64221225, 0x769A143F}, 0x10000, 33, "Makes a 3D Entity perform an animation.", NORMAL, 0, false},
    {"Play Global Animation", ANIMATION, {0x1C9236E1, 0x42F40996}, 0x10000, 19, "Makes several 3D Entities perform a global animation.", NORMAL, 0, false},
    {"Set Animation Step Entity", ANIMATION, {0x14782B1D, 0x52692E21}, 0x10000, 33, "Sets the advancement in percentage of the character's animation.", NORMAL, 0, false},
    {"Set Global Animation Step", ANIMATION, {0x7BA27C0A, 0x7BD21DB6}, 0x10000, 19, "Sets the advancement in percentage of the global animation.", NORMAL, 0, false},
    {"Portal Management", PORTALS, {0x55041717, 0x30817370}, 0x10000, 19, "Automatically hide places which can't be see through visible portals.", NORMAL, 0, false},
    {"Set Portal", PORTALS, {0x465C4732, 0x30996468}, 0x10000, 33, "Defines a 3D Entity as a portal between 2 places.", NORMAL, TARGET, false},
};

// Exactly the rows of the table are registered, in its order: a row dropped, added or moved
// fails here.
TEST_F(ModuleTest, RegistersExactlyTheTableInOrder)
{
    const XObjectDeclarationArray& declarations = Module->GetDeclarations();
    std::vector<std::string> registered, tableNames;
    for (CKObjectDeclaration* d : declarations)
        registered.push_back(d->GetName());
    for (const DeclarationRow& row : DECLARATIONS)
        tableNames.push_back(row.name);
    // Names are compared as whole lists first, so a failure prints both orders. Being fatal, it
    // also keeps the loop below from pairing rows with the wrong declarations or running past the
    // table.
    ASSERT_EQ(registered, tableNames);
    // The count and the position of Move To are written out apart from the table, so adding a
    // behaviour to both the module and the table still needs this number changed, and inserting
    // one before Move To needs the index below changed as well.
    ASSERT_EQ(declarations.Size(), 34);
    EXPECT_STREQ(declarations[19]->GetName(), "Move To");

    for (int i = 0; i < declarations.Size(); ++i) {
        CKObjectDeclaration* d = declarations[i];
        const DeclarationRow& expected = DECLARATIONS[i];
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(d->GetCategory(), expected.category);
        EXPECT_STREQ(d->GetDescription(), expected.description);
        EXPECT_EQ(d->GetGuid(), expected.guid);
        EXPECT_EQ(d->GetVersion(), expected.version);
        EXPECT_EQ(d->GetCompatibleClassId(), expected.classId);
        EXPECT_EQ(d->GetType(), DECLARATION_TYPE_BEHAVIOR);
        EXPECT_STREQ(d->GetAuthorName(), "Melkoran");
        EXPECT_EQ(d->GetAuthorGuid(), CKGUID(0x4D454C4B, 0x4F52414E));
        CKBehaviorPrototype* prototype = d->GetPrototype();
        // Fatal, since the remaining checks dereference the prototype.
        ASSERT_NE(prototype, nullptr);
        EXPECT_STREQ(prototype->GetName(), expected.name);
        EXPECT_EQ(prototype->GetFlags(), expected.prototypeFlags);
        EXPECT_EQ(prototype->GetBehaviorFlags(), expected.behaviorFlags);
        EXPECT_EQ(prototype->GetBehaviorCallbackFct() != nullptr, expected.callback);
        if (expected.callback) {
            // The mask is compared only for behaviours that have a callback; for the others it is
            // left open.
            EXPECT_EQ(prototype->GetBehaviorCallbackMask(), CALLBACK_MASK_ALL);
        }
        EXPECT_NE(prototype->GetFunction(), nullptr);
    }
}

TEST_F(ModuleTest, PrototypeCreationFailureReturnsMinusSixAndLeavesTheOutArgument)
{
    for (CKObjectDeclaration* d : Module->GetDeclarations()) {
        SCOPED_TRACE(d->GetName());
        // An address that is only compared and never dereferenced. Because it is not null, a
        // creation function that cleared the out argument on failure would be caught as well as
        // one that stored a prototype.
        CKBehaviorPrototype* sentinel = reinterpret_cast<CKBehaviorPrototype*>(0x1);
        CKBehaviorPrototype* prototype = sentinel;
        // Armed anew for each declaration, so every creation function meets the failure itself.
        FailPrototypeCreations(1);
        // Calls the declaration's creation function directly and not through GetPrototype, because
        // both the returned code and the out argument are under test.
        EXPECT_EQ(d->GetCreationFunction()(&prototype), PROTOTYPE_CREATION_FAILED);
        EXPECT_EQ(prototype, sentinel);
        // Switched off before the next round so that the setting cannot carry over into other
        // tests. The checks above are non-fatal, which means this line is reached even when they
        // fail.
        FailPrototypeCreations(0);
    }
}

// Uses its own LoadedModule and no fixture, so it runs independently of the shared module. The
// object is also destroyed here after a load that failed.
TEST(ModuleLoading, AMissingModuleIsAnErrorNotACrash)
{
    LoadedModule module;
    std::string error;
    EXPECT_FALSE(module.Load("/nonexistent/libkinemora.so", error));
    // Looks for a fragment only, leaving the rest of the message free to vary; the full text is
    // printed if the fragment is absent.
    EXPECT_NE(error.find("cannot load module"), std::string::npos) << error;
}

} // namespace

// The plug-in record a module hands to the host for each plug-in it carries. The host reads it
// by this layout, so the fields and their order are fixed.
#pragma once

#include "host/CKDefines.h"
#include "host/XArray.h"
#include "host/XString.h"

class CKContext;

typedef int (*CKPLUGIN_INIT_FCT)(CKContext* context);
typedef int (*CKPLUGIN_EXIT_FCT)(CKContext* context);

struct CKPluginRecord {
    CKGUID Guid;                 // identifies the plug-in
    CKDWORD Reserved = 0;        // always zero
    XString Description;         // long description
    XString Author;              // author name
    XString Title;               // short title
    CKDWORD Version = 0;         // plug-in version
    CKPLUGIN_INIT_FCT InitFct = nullptr; // called with each context the plug-in is set up for
    CKDWORD Type = 0;            // PLUGIN_TYPE_BEHAVIORS (4) or PLUGIN_TYPE_MANAGER (3)
    CKPLUGIN_EXIT_FCT ExitFct = nullptr; // called with each context that is being closed
    char FixedText[68] = {};     // zero-terminated, at most 67 characters
};

// The three functions a module exports, as the host looks them up by name.
typedef int (*CKGETPLUGININFOCOUNTFCT)();
typedef CKPluginRecord* (*CKGETPLUGININFOFCT)(int index);
typedef void (*CKREGISTERBEHAVIORDECLARATIONSFCT)(XObjectDeclarationArray* declarations);

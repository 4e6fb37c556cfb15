// XString: the host's owning text string (a zero-terminated buffer with its length). It crosses
// the module boundary inside plug-in records, so its layout is fixed: buffer, length, capacity.
#pragma once

#include <cstdlib>
#include <cstring>

// Owns a heap copy of a text, with its length kept beside it. Construction and assignment go
// through Assign and appending through Append; both call Reserve before writing and leave a
// terminator behind. A default string has no buffer, which CStr presents as an empty text.
class XString {
public:
    XString() = default;
    XString(const char* text) { Assign(text, text ? std::strlen(text) : 0); }
    XString(const char* text, int length) { Assign(text, length > 0 ? static_cast<size_t>(length) : 0); }
    XString(const XString& other) { Assign(other.Buffer, other.Size); }
    XString& operator=(const XString& other)
    {
        if (this != &other)
            Assign(other.Buffer, other.Size);
        return *this;
    }
    XString& operator=(const char* text)
    {
        Assign(text, text ? std::strlen(text) : 0);
        return *this;
    }
    ~XString() { std::free(Buffer); }

    XString& operator<<(const char* text) { return Append(text); }
    XString& Append(const char* text)
    {
        if (!text)
            return *this;
        size_t extra = std::strlen(text);
        Reserve(Size + extra);
        // The extra byte copies the terminator along with the text.
        std::memcpy(Buffer + Size, text, extra + 1);
        Size += static_cast<unsigned int>(extra);
        return *this;
    }

    const char* CStr() const { return Buffer ? Buffer : ""; }
    int Length() const { return static_cast<int>(Size); }
    bool IsEmpty() const { return Size == 0; }
    bool operator==(const char* text) const { return std::strcmp(CStr(), text ? text : "") == 0; }

private:
    void Reserve(size_t length)
    {
        if (length + 1 <= Capacity)
            return;
        // Capacity counts the terminator and grows to the exact need, with a floor of 16: length 3
        // takes 16 bytes, length 20 takes 21. Repeated appends may therefore reallocate each time.
        size_t capacity = length + 1 < 16 ? 16 : length + 1;
        char* buffer = static_cast<char*>(std::realloc(Buffer, capacity));
        if (!buffer)
            std::abort(); // out of memory: nothing sensible remains to be done
        Buffer = buffer;
        Capacity = static_cast<unsigned int>(capacity);
    }
    void Assign(const char* text, size_t length)
    {
        // Assigning a string its own CStr() changes nothing.
        if (text == Buffer && Buffer)
            return;
        Reserve(length);
        // The text may be null when the length is 0, so the copy is skipped.
        if (length)
            std::memmove(Buffer, text, length);
        // Reserve has provided a buffer by now, even for length 0, so this write has room.
        Buffer[length] = '\0';
        Size = static_cast<unsigned int>(length);
    }

    char* Buffer = nullptr;
    unsigned int Size = 0;
    unsigned int Capacity = 0;
};

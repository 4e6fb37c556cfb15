// XString, the host's text string: assigning, appending and copying.
#include "host/XString.h"

#include <gtest/gtest.h>

namespace {

TEST(XString, AssignAppendCopy)
{
    XString s("Portal ");
    s << "A" << "-" << "B";
    EXPECT_STREQ(s.CStr(), "Portal A-B");
    EXPECT_EQ(s.Length(), 10);
    XString copy = s;
    copy = "other";
    EXPECT_STREQ(s.CStr(), "Portal A-B");
    EXPECT_STREQ(XString("abcdef", 3).CStr(), "abc");
    XString empty;
    EXPECT_STREQ(empty.CStr(), "");
    s = s; // self-assignment keeps the text
    EXPECT_STREQ(s.CStr(), "Portal A-B");
}

} // namespace

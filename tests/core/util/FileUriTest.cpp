/*
 * Compares FileUri with a table of paths and exact URIs: bytes other than unreserved characters
 * and slashes become a percent sign and two upper-case hex digits, so the two UTF-8 bytes of é
 * give %C3%A9.
 */
#include "core/util/FileUri.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(FileUri, EncodesEveryByteButUnreservedAndSlash) {
    const std::vector<std::pair<CString, CString>> table = {
        {"/home/a b.t2p", "file:///home/a%20b.t2p"},
        {"/x/#1", "file:///x/%231"},
        {"/50%", "file:///50%25"},
        {"/a,b/c", "file:///a%2Cb/c"},
        {"/caf\xC3\xA9", "file:///caf%C3%A9"},
        {"/a\nb", "file:///a%0Ab"},
        {"/A-z_0.9~", "file:///A-z_0.9~"},
        {"/q?&=+'\"", "file:///q%3F%26%3D%2B%27%22"},
    };
    for (const auto& [path, uri] : table) EXPECT_EQ(FileUri(path), uri);
}

}  // namespace

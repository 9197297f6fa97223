// The protocol table: each row names a list text of its own and exactly one
// source of commands, and a stored type finds its row or none.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "viewer/live/ptz_protocols.h"

using namespace viewer;

namespace {

TEST(PtzProtocols, EachRowHasItsOwnNameAndOneSourceOfCommands) {
  std::set<std::string_view> names;
  for (const PtzProtocolRow& row : kPtzProtocols) {
    SCOPED_TRACE(row.protocol);
    EXPECT_FALSE(row.name.empty());
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // A file or an encoder, never both nor neither.
    EXPECT_NE(row.file.empty(), row.encode == nullptr) << row.name;
    // Stopping per axis and splitting diagonals rewrite encoder slots; a
    // file's slots go out as the file has them.
    if (row.encode == nullptr) {
      EXPECT_EQ(row.encodeStop, nullptr) << row.name;
      EXPECT_FALSE(row.splitsDiagonal) << row.name;
    }
  }
}

TEST(PtzProtocols, StoredTypeFindsItsRowOrNone) {
  for (int type = 0; type <= PTZ_PROTOCOL_ON_D; ++type) {
    const PtzProtocolRow* row = FindPtzProtocol(type);
    ASSERT_NE(row, nullptr) << type;
    EXPECT_EQ(row->protocol, type);
  }
  // The stored byte can hold any value; the types past the list have no row.
  for (int type : {-1, PTZ_PROTOCOL_ON_D + 1, 200, 255}) EXPECT_EQ(FindPtzProtocol(type), nullptr) << type;
  PtzCommandTable t;
  EXPECT_FALSE(EncodeBuiltInPtz(t, 255, 0));
}

}  // namespace

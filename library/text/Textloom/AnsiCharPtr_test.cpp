/*
 * Checks that a cursor keeps its bytes after the source string is reassigned, and that a write
 * through it shows in a copy made earlier.
 */
#include "Textloom/AnsiCharPtr.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(AnsiCharPtr, KeepsTheBytesAliveAndWritesReachEveryCopy) {
  Bytewell::AnsiString Text = "abc";
  const Bytewell::AnsiString Copy = Text;
  const Bytewell::PAnsiChar P = AnsiCharPtr(Text);
  Text = Bytewell::AnsiString();
  EXPECT_EQ(P.GetLength(), 3);
  P.SetData(1, 'X');
  EXPECT_EQ(Copy, Bytewell::AnsiString("aXc"));
  EXPECT_TRUE(AnsiCharPtr(Bytewell::AnsiString()).IsNil());
}

}  // namespace
}  // namespace Textloom

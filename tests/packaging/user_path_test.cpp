// The installer's Path entry: appended after the user's entries, taken out
// again with only the separator that went in with it, every other character
// of the value kept.
#include "packaging/windows/user_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::u16string kDir = u"C:\\Program Files\\absform and hexform";

TEST(UserPath, AppendsWithASeparatorOnlyWhereNoneEndsTheText) {
  const struct {
    std::u16string text;
    bool exists;
    std::u16string after;
    PathAdded how;
  } cases[] = {
      {u"C:\\a;C:\\b", true, u"C:\\a;C:\\b;" + kDir, PathAdded::with_separator},
      {u"C:\\a;", true, u"C:\\a;" + kDir, PathAdded::after_separator},
      {u"C:\\a;;", true, u"C:\\a;;" + kDir, PathAdded::after_separator},
      {u"", true, kDir, PathAdded::after_separator},
      {u"", false, kDir, PathAdded::as_new_value},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(user_path_add(text, c.exists, kDir), c.how);
    EXPECT_EQ(text, c.after);
  }
}

TEST(UserPath, TakesOutTheEntryAndItsOwnSeparatorOnly) {
  const std::u16string d = kDir;
  const auto sep = PathAdded::with_separator, after = PathAdded::after_separator, whole = PathAdded::as_new_value;
  const struct {
    std::u16string text;
    PathAdded how;
    std::u16string after;
  } cases[] = {
      {u"C:\\a;C:\\b;" + d, sep, u"C:\\a;C:\\b"},                     // at the end, as appended
      {u"C:\\a;" + d + u";C:\\c;C:\\d", sep, u"C:\\a;C:\\c;C:\\d"},   // entries appended after it
      {d + u";C:\\a;C:\\b", sep, u"C:\\a;C:\\b"},                     // moved to the start
      {u"C:\\a;;" + d + u";;C:\\b", sep, u"C:\\a;;;C:\\b"},           // doubled separators stay
      {u";;" + d, sep, u";"},
      {d + u";", sep, u""},
      {d, sep, u""},
      {u"C:\\a;" + d, after, u"C:\\a;"},                              // the user's ";" before it stays
      {u"C:\\a;" + d + u";C:\\c", after, u"C:\\a;C:\\c"},
      {u"C:\\a;;" + d, after, u"C:\\a;;"},
      {d, whole, u""},
      {d + u";C:\\c", whole, u"C:\\c"},
      {u"%SystemRoot%;c:\\PROGRAM FILES\\ABSFORM AND HEXFORM;x", sep, u"%SystemRoot%;x"},  // case aside
      {d + u";C:\\a;" + d, sep, d + u";C:\\a"},                       // twice: the last one goes
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    EXPECT_TRUE(user_path_remove(text, d, c.how, same_folder_ascii));
    EXPECT_EQ(text, c.after);
  }
}

TEST(UserPath, LeavesATextWithoutTheEntryAsItIs) {
  const std::u16string cases[] = {
      u"", u";", u"C:\\a;;C:\\b;", kDir + u"\\", u"\"" + kDir + u"\"", kDir + u"x;C:\\a", u"C:\\Program Files",
  };
  for (const auto& c : cases) {
    std::u16string text = c;
    EXPECT_FALSE(user_path_remove(text, kDir, PathAdded::with_separator, same_folder_ascii));
    EXPECT_EQ(text, c);
    EXPECT_FALSE(user_path_has(c, kDir, same_folder_ascii));
  }
}

// Long values are the point: the whole text goes through, past any fixed
// buffer; the other entries come back character for character.
TEST(UserPath, KeepsALongValueWhole) {
  std::u16string user;
  for (int i = 0; i < 400; ++i) user += u"C:\\Tools\\set " + std::u16string(1, char16_t(u'A' + i % 26)) + u";";
  user += u"D:\\last";
  std::u16string text = user;
  ASSERT_EQ(user_path_add(text, true, kDir), PathAdded::with_separator);
  EXPECT_TRUE(user_path_has(text, kDir, same_folder_ascii));
  text += u";E:\\added later";
  ASSERT_TRUE(user_path_remove(text, kDir, PathAdded::with_separator, same_folder_ascii));
  EXPECT_EQ(text, user + u";E:\\added later");
}

TEST(UserPath, TakesOnlyFoldersThatNeedNoQuoting) {
  EXPECT_TRUE(user_path_entry_ok(kDir));
  EXPECT_TRUE(user_path_entry_ok(u"C:\\"));
  EXPECT_FALSE(user_path_entry_ok(u""));
  EXPECT_FALSE(user_path_entry_ok(u"C:\\a;b"));
  EXPECT_FALSE(user_path_entry_ok(u"C:\\a\"b"));
}

}  // namespace

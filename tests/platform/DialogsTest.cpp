/*
 * Checks the dialog layer: a batch form that writes each box to an error stream and answers
 * questions and input with their defaults, free functions that show information and error boxes
 * through whichever service is current, and services that stack. A ScopedScriptedDialogs is the
 * current service for its lifetime and gives back the one it replaced. A BoxRecorder laid over it
 * hands every call on while keeping its own copy of each box.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/BatchDialogs.h"
#include "platform/Cp932.h"
#include "support/ScriptedDialogs.h"

using platform::Sjis;

TEST(BatchDialogs, BoxIsCaptionInBracketsAndTextWithEveryBreakOneLine) {
  std::ostringstream err;
  platform::BatchDialogs dialogs(err);
  dialogs.MessageBox(Sjis("一行目\r\n二行目\r三行目\n四行目"), Sjis("エラー"),
                     platform::MessageIcon::Error);
  // CRLF, lone CR and lone LF each become one newline, so a CRLF never yields a blank line.
  EXPECT_EQ(err.str(), "[エラー] 一行目\n二行目\n三行目\n四行目\n");
}

TEST(BatchDialogs, QuestionsAndInputTakeTheirDefaults) {
  std::ostringstream err;
  platform::BatchDialogs dialogs(err);
  EXPECT_TRUE(dialogs.Question(Sjis("続けますか？"), Sjis("確認"), true));
  EXPECT_FALSE(dialogs.Question(Sjis("削除しますか？"), Sjis("確認"), false));
  EXPECT_EQ(dialogs.InputBox(Sjis("頁"), Sjis("頁番号"), "3"), std::optional<std::string>("3"));
  // The file dialog gives no name and writes nothing to the stream.
  EXPECT_FALSE(dialogs.OpenFileName("", "", ""));
  EXPECT_EQ(err.str(), "[確認] 続けますか？\n[確認] 削除しますか？\n[頁] 頁番号\n");
}

TEST(Dialogs, InformationAndErrorBoxesThroughTheCurrentService) {
  testsupport::ScopedScriptedDialogs dialogs;
  platform::ShowInformation(Sjis("終了しました。"));
  platform::ShowErrorBox(Sjis("失敗しました。"));
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0].caption, Sjis("情報"));
  EXPECT_EQ(dialogs.shown[0].icon, platform::MessageIcon::Information);
  EXPECT_EQ(dialogs.shown[1].caption, Sjis("エラー"));
  EXPECT_EQ(dialogs.shown[1].icon, platform::MessageIcon::Error);
  EXPECT_EQ(dialogs.shown[1].text, Sjis("失敗しました。"));
}

// A recorder notes the boxes shown while it lives, passes everything on, and leaves the
// service it found.
TEST(Dialogs, ABoxRecorderNotesBoxesAndPassesEverythingOn) {
  testsupport::ScopedScriptedDialogs dialogs;
  // The scripted answer false differs from the default true, which shows below that the recorder
  // passed the question on instead of answering it.
  dialogs.questionAnswers = {false};
  {
    platform::BoxRecorder recorder;
    platform::ShowErrorBox(Sjis("失敗しました。"));
    EXPECT_FALSE(platform::CurrentDialogs().Question(Sjis("続けますか？"), Sjis("確認"), true));
    const std::vector<platform::BoxRecorder::Box> noted = recorder.Take();
    ASSERT_EQ(noted.size(), 1u) << "a question is no box";
    EXPECT_EQ(noted[0].caption, Sjis("エラー"));
    EXPECT_EQ(noted[0].text, Sjis("失敗しました。"));
    EXPECT_TRUE(recorder.Take().empty()) << "taken once";
  }
  EXPECT_EQ(&platform::CurrentDialogs(), &dialogs);
  ASSERT_EQ(dialogs.shown.size(), 2u) << "both reached the service";
  platform::ShowInformation(Sjis("終了しました。"));
  EXPECT_EQ(dialogs.shown.size(), 3u);
}

// A service in use goes back to the one it replaced at its end; with none before, asking for
// the service is a fault, not a box lost.
TEST(Dialogs, AServiceInUseGivesBackTheOneItReplaced) {
  // Nothing is installed at the start of this test, so asking for the current service throws.
  EXPECT_THROW(platform::CurrentDialogs(), std::logic_error);
  {
    testsupport::ScopedScriptedDialogs outer;
    {
      testsupport::ScopedScriptedDialogs inner;
      platform::ShowErrorBox(Sjis("内側"));
      EXPECT_EQ(inner.shown.size(), 1u);
    }
    platform::ShowErrorBox(Sjis("外側"));
    ASSERT_EQ(outer.shown.size(), 1u);
    EXPECT_EQ(outer.shown[0].text, Sjis("外側"));
  }
  EXPECT_THROW(platform::CurrentDialogs(), std::logic_error);
}

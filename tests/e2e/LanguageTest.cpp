// One language per run: the operator's texts in Japanese by default and under ja_*, in
// English under an English messages locale; the product's own data (names, the engine's
// messages) and the windows' captions quoted in [...] as they are.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include "e2e/ProgramTest.h"

namespace {

QStringList Lines(const std::string& text) {
  return QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
}

// What the line says in its own words: the quoted captions, the dataset names and the
// reasons the engine gave them (after ": [") taken out.
QString OwnWords(QString line) {
  line.remove(QRegularExpression(QStringLiteral(": \\[.*$")));
  line.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]")));
  return line;
}

bool HasJapanese(const QString& text) {
  return text.contains(QRegularExpression(
      QStringLiteral("[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]")));
}

// Three English words in a row: a sentence.
bool HasEnglishSentence(const QString& text) {
  return text.contains(
      QRegularExpression(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,} [A-Za-z]{2,}")));
}

TEST_F(ProgramTest, ARunSpeaksOneLanguage) {
  QProcessEnvironment env = DemoEnv();
  if (HasFailure()) return;
  const struct {
    const char* lang;
    bool japanese;
  } cases[] = {{"ja_JP.UTF-8", true}, {nullptr, true}, {"C", true}, {"en_US.UTF-8", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "no LANG");
    if (c.lang) {
      env.insert("LANG", c.lang);
    } else {
      env.remove("LANG");
    }
    for (const QStringList& args :
         {QStringList{"--batch"}, QStringList{"--bogus"}, QStringList{"--help"}}) {
      const Result r = Run(args, env);
      SCOPED_TRACE(args.join(' ').toStdString());
      if (args[0] == "--batch") {
        // The demo's dataset without a database: its reason in the run's words, the engine's
        // own after them.
        EXPECT_NE(r.err.find(c.japanese ? "を確認できませんでした: データベース "
                                        : "could not be checked: the database "),
                  std::string::npos)
            << r.err;
      }
      if (!c.japanese && args[0] == "--batch") {
        EXPECT_NE(r.err.find("status: The error check has ended. Datasets not checked: 1."),
                  std::string::npos)
            << r.err;
      }
      const QStringList lines = Lines(r.err) + (args[0] == "--help" ? Lines(r.out) : QStringList());
      ASSERT_FALSE(lines.isEmpty());
      for (const QString& line : lines) {
        const QString own = OwnWords(line);
        if (c.japanese) {
          EXPECT_FALSE(HasEnglishSentence(own)) << line.toStdString();
        } else {
          EXPECT_FALSE(HasJapanese(own)) << line.toStdString();
        }
      }
    }
    // The demo's own program speaks the same language.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"--bogus"}, QStringList{}}) {
      SCOPED_TRACE("balance-check-demo " + args.join(' ').toStdString());
      QProcess demo;
      demo.setProcessEnvironment(env);
      demo.start(QStringLiteral(DEMO_INSTALLATION_BIN), args);
      ASSERT_TRUE(demo.waitForFinished(30000));
      const QStringList lines = Lines(demo.readAllStandardOutput().toStdString()) +
                                Lines(demo.readAllStandardError().toStdString());
      ASSERT_FALSE(lines.isEmpty());
      for (const QString& line : lines) {
        if (c.japanese) {
          EXPECT_FALSE(HasEnglishSentence(line)) << line.toStdString();
        } else {
          EXPECT_FALSE(HasJapanese(line)) << line.toStdString();
        }
      }
    }
  }
}

}  // namespace

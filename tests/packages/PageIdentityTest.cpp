/*
 * Checks how the hidden text of a page is judged against the row it is expected to match. Each
 * case encrypts a plain text with RC4, hands it to JudgeIdentificationText together with a row,
 * and compares both the match and the words for what the text names instead. A last call reads the
 * day out of a text with a duplicate mark.
 */
#include "packages/PageIdentity.h"
#include "core/Keys.h"
#include "core/RC4.h"

#include <gtest/gtest.h>

namespace {
QByteArray Stamp(const QByteArray &plain, const QByteArray &key = TKeys::Defaults().HiddenTextKey) {
  TRC4 rc4;
  rc4.SetKey(key);
  return rc4.Encrypt(plain);
}

TIdentificationText Row(const QString &duplicate = QString()) {
  return {"0012345679", "00123", "0045", "N", duplicate, "007", {}};
}
} // namespace

TEST(PageIdentity, BothFormsOfTheSystemAndWhatOtherTextsName) {
  struct Case {
    const char *what;
    QByteArray xpSubject;
    TIdentificationText row;
    TIdentityMatch match;
    // Stays empty for Own and Unreadable. For Elsewhere it gives the parts in words, or the whole
    // decrypted text when its end is no date.
    QString named;
  };
  // The plain text is its fields run together: 0012345679001230045NM00714051120 reads as
  // 0012345679, 00123, 0045, N, mark M, row 007, day 14051120. Without the mark, the row number
  // follows the N directly.
  const Case cases[] = {
      {"batch form", Stamp("0012345679001230045N00714050917"), Row(), TIdentityMatch::Own, {}},
      {"replacement of a duplicate book: mark and day",
       Stamp("0012345679001230045NM00714051120"),
       Row("M"),
       TIdentityMatch::Own,
       {}},
      {"batch form of a duplicate book has no mark",
       Stamp("0012345679001230045N00714050917"),
       Row("M"),
       TIdentityMatch::Own,
       {}},
      {"another row", Stamp("0012345679001230045N00814050917"), Row(), TIdentityMatch::Elsewhere,
       QStringLiteral("کد ملی 0012345679، دفترخانه 00123، دفتر 0045N، ردیف 008")},
      {"another book, duplicate", Stamp("0012345679001230099AM00714050917"), Row(),
       TIdentityMatch::Elsewhere,
       QStringLiteral("کد ملی 0012345679، دفترخانه 00123، دفتر 0099AM، ردیف 007")},
      {"another head of office", Stamp("0099999999001230045N00714050917"), Row(),
       TIdentityMatch::Elsewhere,
       QStringLiteral("کد ملی 0099999999، دفترخانه 00123، دفتر 0045N، ردیف 007")},
      {"a date that is not digits", Stamp("0012345679001230045N007yesterday"), Row(),
       TIdentityMatch::Elsewhere, QStringLiteral("0012345679001230045N007yesterday")},
      {"no text", QByteArray(), Row(), TIdentityMatch::Unreadable, {}},
      {"lower-case hexadecimal",
       Stamp("0012345679001230045N00714050917").toLower(),
       Row(),
       TIdentityMatch::Unreadable,
       {}},
      {"another key",
       Stamp("0012345679001230045N00714050917", "another_key01"),
       Row(),
       TIdentityMatch::Unreadable,
       {}},
  };
  for (const Case &c : cases) {
    const TIdentityJudgement j = JudgeIdentificationText(c.xpSubject, c.row, TKeys::Defaults());
    EXPECT_EQ(j.match, c.match) << c.what;
    EXPECT_EQ(j.named, c.named) << c.what;
  }
  EXPECT_EQ(JudgeIdentificationText(Stamp("0012345679001230045NM00714051120"), Row("M"),
                                    TKeys::Defaults())
                .day,
            "14051120");
}

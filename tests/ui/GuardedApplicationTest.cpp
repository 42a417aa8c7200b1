#include "ui/GuardedApplication.h"

#include "core/QuillonError.h"
#include "ui/PromptScript.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Throws from inside the guard, with the box answered by the script; the text also goes
// to the standard error stream, where the parent reads it.
[[noreturn]] void ThrowInsideAnEventHandler() {
  PromptScript::Begin(
      [](const QString &unexpected) { std::fprintf(stderr, "%s\n", qPrintable(unexpected)); });
  PromptScript::AnswerInfo();
  TGuardedApplication::Deliver([]() -> bool { throw QuillonError(QStringLiteral("boom-42")); });
  std::abort(); // never reached: Deliver ends the process
}
} // namespace

TEST(GuardedApplicationDeathTest, AnEscapedErrorIsShownAndEndsWithItsExitCode) {
  EXPECT_EXIT(ThrowInsideAnEventHandler(), ::testing::ExitedWithCode(kEscapedErrorExit), "boom-42");
}

TEST(GuardedApplication, WhatIsHandledPassesThrough) {
  EXPECT_TRUE(TGuardedApplication::Deliver([] { return true; }));
  EXPECT_FALSE(TGuardedApplication::Deliver([] { return false; }));
  EXPECT_EQ(EscapedErrorText(std::make_exception_ptr(QuillonError(QStringLiteral("x")))),
            QStringLiteral("خطای پیش بینی نشده ای رخ داد و برنامه متوقف شد:\nx"));
}

TEST(GuardedApplication, ABusyCatalogueIsShownAndTheProgramGoesOn) {
  PromptScript::Begin([](const QString &unexpected) { ADD_FAILURE() << unexpected.toStdString(); });
  PromptScript::AnswerInfo();
  EXPECT_FALSE(TGuardedApplication::Deliver(
      []() -> bool { throw QuillonBusyError(QStringLiteral("در حال استفاده")); }));
  ASSERT_EQ(PromptScript::ShownPrompts().size(), 1);
  EXPECT_TRUE(PromptScript::ShownPrompts()[0].text.contains(QStringLiteral("در حال استفاده")));
  PromptScript::End();
}

/*
 * Checks that Control() finds a widget by name and type inside its own window, and that a miss
 * both records a test failure and throws. The inner EXPECT_THROW consumes the exception, the outer
 * macro the failure.
 */
#include "support/Controls.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
// EXPECT_NONFATAL_FAILURE reaches only static objects.
QDialog *g_window = nullptr;
} // namespace

TEST(Control, FindsTheWindowsOwnControlByNameAndType) {
  QDialog window;
  window.setObjectName(QStringLiteral("frmTest"));
  auto *ok = new QPushButton(&window);
  ok->setObjectName(QStringLiteral("btnOk"));
  auto *opened = new QDialog(&window);
  auto *other = new QPushButton(opened);
  other->setObjectName(QStringLiteral("btnOther"));

  EXPECT_EQ(Control<QPushButton>(window, "btnOk"), ok);
  EXPECT_EQ(Control<QPushButton>(opened, "btnOther"), other);

  g_window = &window;
  // A dialog opened from the window keeps its controls to itself.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_THROW(Control<QPushButton>(g_window, "btnOther"), std::runtime_error),
      "control btnOther (QPushButton) not found in frmTest");
  // The name exists but belongs to a QPushButton, so the type must match too.
  EXPECT_NONFATAL_FAILURE(EXPECT_THROW(Control<QLabel>(g_window, "btnOk"), std::runtime_error),
                          "control btnOk (QLabel) not found in frmTest");
  // window is a local, so the pointer must not outlive it.
  g_window = nullptr;
}

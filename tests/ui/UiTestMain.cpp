#include "ui/PromptScript.h"
#include "ui/QtTranslation.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Window tests run offscreen with every prompt answered by the test itself.
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  ApplyTheme(app);
  InstallQtTranslation(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

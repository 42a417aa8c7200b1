#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

// The report draws text, which needs the font database of a GUI application.
int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QLocale::setDefault(QLocale::c());
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

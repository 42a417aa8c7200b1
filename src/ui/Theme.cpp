/*
 * Gives a running QApplication one fixed look: right-to-left layout, the Fusion style, a violet
 * palette, a style sheet and a ten-point font. ApplyTheme pulls the helpers together and needs the
 * application object to exist already. The palette colours what Fusion paints by itself, while the
 * style sheet takes over borders and backgrounds of chosen widget classes. Several palette colours
 * are written again as hex text in the style sheet, so a change of shade has to be made in both
 * places.
 */
#include "ui/Theme.h"

#include "core/Typeface.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace {
// The controls that name Tahoma get the same Persian and Latin pair as the rest.
void SubstituteTahoma() {
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(QStringLiteral("Tahoma")))
    return;
  // Keeps the order of SansFamilies, because Qt tries substitutes in list order. If none is
  // installed the list stays empty and Qt's own fallback applies.
  QStringList standIns;
  for (const QString &family : SansFamilies())
    if (installed.contains(family))
      standIns << family;
  if (!standIns.isEmpty())
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), standIns);
}

QPalette AmethystPalette() {
  const QColor window(0xEE, 0xE8, 0xF4);
  const QColor base(0xFB, 0xF9, 0xFD);
  const QColor button(0xD9, 0xCC, 0xE8);
  const QColor highlight(0x7B, 0x4F, 0xA6);
  const QColor text(0x2B, 0x1B, 0x3A);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(0xF1, 0xEB, 0xF7));
  p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, highlight);
  // setColor without a group fills all groups, so the two disabled colours must come after the
  // general Text and ButtonText or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9A, 0x90, 0xA4));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9A, 0x90, 0xA4));
  return p;
}

// A thicker border is paid for with padding, so widgets keep their size on focus: 1+4 px becomes
// 2+3 px on a button, 1+2 px becomes 2+1 px on a line edit.
const char kAmethystStyleSheet[] = R"CSS(
QPushButton { border: 1px solid #8a6bb0; border-radius: 4px; padding: 4px 10px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #efe6f8, stop:1 #d4c2e6); }
QPushButton:hover { background: #e4d6f2; }
QPushButton:pressed { background: #c6afdf; }
QPushButton:disabled { color: #9a90a4; border-color: #c5b8d3; }
QHeaderView::section { background: #d9cce8; border: 1px solid #b9a3d3; padding: 2px; font-weight: bold; }
QStatusBar { background: #d9cce8; }
QGroupBox { border: 1px solid #b9a3d3; border-radius: 4px; margin-top: 1.2em; padding-top: 0.4em; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top right; padding: 0 4px; right: 8px; }
QPushButton:focus { border: 2px solid #4b2c70; padding: 3px 9px; }
QPushButton:default { border: 2px solid #8a6bb0; padding: 3px 9px; }
QPushButton:default:focus { border-color: #4b2c70; }
QLineEdit { border: 1px solid #a893c2; border-radius: 3px; padding: 2px; background: #fbf9fd; }
QLineEdit:read-only { background: #eee8f4; }
QLineEdit:focus { border: 2px solid #4b2c70; padding: 1px; }
QAbstractItemView:focus, QPlainTextEdit:focus { border: 2px solid #4b2c70; }
QCheckBox:focus, QRadioButton:focus { background: #e4d6f2; border-radius: 3px; }
)CSS";
} // namespace

QFont InterfaceFont() {
  QFont font;
  font.setFamilies(SansFamilies());
  font.setPointSize(10);
  return font;
}

QString DefaultThemeName() {
  return QStringLiteral("Amethyst Kamri");
}

void ApplyTheme(QApplication &app, const QString &themeName) {
  Q_UNUSED(themeName); // one theme is built in; every name falls back to it
  SubstituteTahoma();
  app.setLayoutDirection(Qt::RightToLeft);
  // The application takes ownership of the style object, so nothing here deletes it.
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app.setPalette(AmethystPalette());
  app.setStyleSheet(QLatin1String(kAmethystStyleSheet));
  app.setFont(InterfaceFont());
}

#pragma once

#include <QStringList>

// The families every text of the system is drawn with, in order of preference:
// Tahoma where it is installed, which carries Persian and Latin in one sans
// design; otherwise a Persian sans with the Latin sans drawn to match it, so
// that codes and file names beside Persian words never fall back to a serif.
// The windows and the printed report use the same list.
QStringList SansFamilies();

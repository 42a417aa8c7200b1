// The office chosen in the list, kept for everyone: the check must refuse it.
#include <QString>

const int kRows = 3;
QString chosenOffice;

int NextRun() {
  static const int first = 1;
  static int runs = first;
  return ++runs;
}

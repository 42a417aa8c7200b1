/*
 * Declares a function with C linkage and a shared string.
 */
#pragma once

#include <QString>

extern "C" int c_entry(void);
extern QString chosenOffice;

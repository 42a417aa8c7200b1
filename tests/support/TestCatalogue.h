#pragma once

#include "catalogue/TdmNotary.h"
#include "core/Keys.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A test's own catalogue: opened, and created when absent, under the default keys.
// The failure says why, so that a fixture's ASSERT_TRUE shows the catalogue's error.
inline ::testing::AssertionResult OpenTestCatalogue(TdmNotary &dm, const QString &fileName) {
  if (!dm.OpenDatabase(fileName))
    return ::testing::AssertionFailure()
           << "catalogue " << fileName.toStdString() << ": " << dm.lastError().toStdString();
  return ::testing::AssertionSuccess();
}

// The catalogue in a temporary folder, under the name it has beside the application.
inline ::testing::AssertionResult OpenTestCatalogue(TdmNotary &dm, const QTemporaryDir &dir) {
  if (!dir.isValid())
    return ::testing::AssertionFailure()
           << "no temporary folder: " << dir.errorString().toStdString();
  return OpenTestCatalogue(dm, dir.filePath(QStringLiteral("notary_db.ldat")));
}

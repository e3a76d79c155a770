#pragma once

#include <QString>

// Where this build tree keeps what the tests read and run. Defined in a source generated per
// build tree, so that a clone in another folder differs from this one in that source alone and
// the compiler cache serves every test that uses a path.
namespace tavrix::test {

QString testsDir();
QString fontconfigFile();
QString xtestKeysProgram();
QString tavrixExecutable();
QString seedVaultProgram();

} // namespace tavrix::test

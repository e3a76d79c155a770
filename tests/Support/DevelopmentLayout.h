#pragma once

#include <QString>

namespace tavrix::test {

// Installs the built application under `root` as a development build: bin/tavrix with the
// tools' modules (libtavrix-*.so) beside share/tavrix/DAVev_DAVev.bundle, whose Info.json says development and names no service
// origin (TAVRIX_API_BASE then gives it). Returns what went wrong, or nothing.
QString installDevelopmentLayout(const QString &executable, const QString &root);

} // namespace tavrix::test

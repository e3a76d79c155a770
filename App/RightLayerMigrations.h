#pragma once

namespace tavrix {

class BindingStore;

namespace platform {
class Preferences;
}

// The six one-time migrations that seed the right Option layer (and move the hidden-files
// switch to the left one). Each runs once per user, guarded by its flag; a token that already
// carries an enabled binding keeps it. A store holding an unreadable file is left alone and the
// flag stays unset, so the migration runs once the file can be read or has been replaced. When
// the left layer found the preferences lost and the right layer's file exists, nothing runs.
// All changes of a run are written once per file.
class RightLayerMigrations {
public:
    static void run(BindingStore &left, BindingStore &right, platform::Preferences &defaults);
};

} // namespace tavrix

#pragma once

#include <QIcon>

// The program's icon: the installed theme's "quiltery", or where the theme has
// none (the build tree, another prefix) the same icon built into the program,
// at every size it was drawn at, its rounded corners transparent.
QIcon ApplicationIcon();

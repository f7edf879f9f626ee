#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// Parts of the program whose libraries are large to load live in modules of their own, files
// beside the program opened the first time they are needed (the newer picture formats' decoders,
// the sound player).

// The folders a module is looked for in, in order: the executable's own folder (the build tree),
// then the one the install puts the modules in, relative to the installed executable.
QStringList ProgramModuleFolders();

// Opens the module file `name` from the first of `folders` that holds it, every symbol bound at
// once (a module that does not fit this program fails here), and gives its function `entry`.
// nullptr, said on stderr, when there is none, it does not load or lacks the function. A module
// is never closed: what it made serves to the end.
void* OpenProgramModule(const QString& name, const QStringList& folders, const char* entry);

}  // namespace vantrel

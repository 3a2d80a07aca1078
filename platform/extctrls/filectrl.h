#pragma once
// The file-controls unit of the extended-controls library. Packages that name it among the
// units they use start it and shut it down through their unit tables; it has no classes here.
namespace host {

void FileCtrlInitialization();
void FileCtrlFinalization();
// How many package tables have started the unit and not yet shut it down.
int FileCtrlStartCount();

}  // namespace host

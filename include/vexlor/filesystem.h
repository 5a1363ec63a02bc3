// Folders, the folder search, whole files, other programs and file maps.
//
// Names follow the engine's path rules (backslashes, a drive letter for the root, any
// letter case for what exists); relative names start in the current folder. Failures
// are warnings, which leave the error cell alone, except where an error is named.
//
// Listings (Dir, ListFiles, FindFirst) are ordered: "." and ".." first, then every name
// without regard to letter case, so they are the same on every machine. A symbolic link
// is listed as what it points at (a link to a folder is a folder).
//
// Drives: the file system has one root, and it is drive C:. Every drive letter in a name
// means that root.
//
// Nothing here replaces an existing file: CopyFile, RenameFile and MoveFile leave a
// target that exists alone (warning 106), even one that appears while they work.
#pragma once

namespace vexlor {

// ---- The current folder -------------------------------------------------------------

void SetDir(const char* path);  // error 8003 when the folder cannot be entered
char* GetDir(char* oldString);
// Prints the current folder and ":", then one line per entry ("<dir>name" for folders).
// Ends a running search.
void Dir();
void DriveList();  // prints "C:"

// ---- The folder search --------------------------------------------------------------

// Ends a running search and starts one in the current folder (warning 8001 when nothing
// is found; the queries then show no entry).
void FindFirst();
// The next entry. Past the last one, GetFileType is -1 while the other queries still show
// the last entry; one more FindNext is error 8002. Nothing without a search.
void FindNext();
char* GetFileName(char* oldString);  // "" without a search
int GetFileType();                   // 1 folder, 0 file, -1 no entry
// "Wed Jun 30 21:49:08 1993" in local time; "" without a search. The creation date is
// the birth time where the file system keeps one, else the last write.
char* GetFileDate(char* oldString);
char* GetFileCreation(char* oldString);

// ---- The result list ----------------------------------------------------------------

// Every entry of the current folder: text the name, value A 1 for a folder, 0 otherwise.
void ListFiles();
// "a:\" (always, as programs expect item 2 to be the first hard disk), then "c:\", the
// root. Texts only.
void ListDrives();

// ---- Whole files ----------------------------------------------------------------------

void MakeFile(const char* file);    // empty; an existing file is emptied (warning 8021)
void DeleteFile(const char* file);  // warning 8022 when missing or not deleted
// Copies with the permission bits and modification time into a new file. Warnings:
// 105 no source, 106 the destination exists or the copy failed.
void CopyFile(const char* source, const char* destination);
// Renames or moves a file or folder (a file also to another file system). Warnings: 106
// the new name exists, 8024 / 8025 the move failed. A name that differs from the old one
// only in letter case renames the file to that spelling.
void RenameFile(const char* oldName, const char* newName);
void MoveFile(const char* oldName, const char* newName);
// Changes the byte at 0 <= position < size in place (the low 8 bits of value); other
// positions change nothing. Warning 105 when the file does not exist.
void WriteByteToFile(const char* file, int position, int value);
// The byte at position as -128 to 127; 0 outside the file (and warning 105 when there
// is no such file).
int ReadByteFromFile(const char* file, int position);
int FileExist(const char* file);  // 1 for a file that can be read
// Bytes; 0 when the file cannot be read. Files of 2 GiB and more give 2147483647.
int FileSize(const char* file);
int PathExist(const char* path);  // 1 for any file or folder

// ---- Folders ------------------------------------------------------------------------

void MakeDirectory(const char* path);  // one folder (warning 8101)
// Deletes the folder and everything below it. Symbolic links inside are removed, never
// followed, so nothing outside the folder is touched; a path that is not a folder (a
// file, a link to a folder) deletes nothing. What cannot be deleted stays, and so do the
// folders that hold it. Warning 8102 when the path does not exist or is not a folder.
void DeleteDirectory(const char* path);

// ---- Other programs -------------------------------------------------------------------

// Opens a file the way the desktop does: a program file runs, with parameters split into
// arguments as a Windows command line is split; any other file, or an address such as
// "https://...", opens in the desktop's program for it (xdg-open). directory is the
// working folder (empty: the current one). wait 1 waits, running the message pump, until
// the started process ends or the program is asked to quit. Warning 8103 on failure.
// Never through a shell: nothing in a name or a parameter is read as shell syntax.
void ExecuteFile(const char* file, const char* parameters, const char* directory, int wait = 0);
// Starts a program file (a name without a folder is looked for in the current folder,
// then on PATH; "name.exe" also finds "name") with parameters split into arguments as a
// Windows command line is split. The working folder: the current one when directory is
// empty, else directory (relative names are below the current folder). priority 1 asks
// for a raised priority, which Linux grants only to users allowed to raise one. The
// process id, or 0 and warning 8103.
int ExecuteExecutable(const char* file, const char* parameters, const char* directory,
                      int priority = 0);
// Asks a program that ExecuteExecutable or ExecuteFile started to end (a terminate
// signal, which lets it close cleanly). Other processes are never touched.
void StopExecutable(int id);
// 1 while the process runs. A program this one started is reaped once it has ended.
int ExecutableRunning(int id);

// ---- File maps ------------------------------------------------------------------------

// Named blocks of 1024 bytes that every process using the same name shares (a signed
// 32-bit value at offset 0, a string's length at 4, the string from 8). A block lives
// while any process uses it: this one uses a name from its first access until the file
// module is torn down, and the last user to go removes it. When a block cannot be had,
// writes do nothing and the queries give 0 or "".
void WriteFilemapValue(const char* name, int value);
// A null string, or one longer than 1000 characters, changes nothing.
void WriteFilemapString(const char* name, const char* text);
int FilemapValue(const char* name);
// The string as another process left it, never read past the end of the block.
char* FilemapString(char* oldString, const char* name);

// ---- Where things are -------------------------------------------------------------------

char* AppName(char* oldString);  // the full path of the running program's file
// A stand-in for the Windows folder: "/usr/share", where the system keeps its shared
// files (so WindowsDir() + "\Fonts" finds the system's fonts folder).
char* WindowsDir(char* oldString);

}  // namespace vexlor

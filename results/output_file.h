// The files that the companion tools write: never over one of their inputs, and never half.
// router-view's page and BioGram files and router-figures' figures go through here.
#ifndef ROUTER_RESULTS_OUTPUT_FILE_H_
#define ROUTER_RESULTS_OUTPUT_FILE_H_

#include <sys/types.h>

#include <string>
#include <vector>

// The file behind a path or an open descriptor: its device and inode, which every name of it
// shares (another spelling of the path, a symbolic or a hard link).
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// The file that path names, links followed; unknown when there is none.
FileIdentity identity_of_path(const std::string& path);
// The file open on descriptor fd (standard input: 0); unknown when fd is not open.
FileIdentity identity_of_descriptor(int fd);

// Whether path names the file of identity. A path that names no file yet names no input
// either: writing it creates a file of its own.
bool same_file(const FileIdentity& identity, const std::string& path);

// One input of a run: what it is, for messages ("the problem file"), and its file.
struct InputFile {
  std::string what;
  FileIdentity identity;
};

// The input that writing path would replace, or nullptr.
const InputFile* input_at(const std::vector<InputFile>& inputs, const std::string& path);

// Writes content to path whole or not at all: into a new file beside it, renamed onto path once
// every byte is written and flushed to the disk, so that a full disk or a stopped process
// leaves the old file (or none) rather than a part of the new one. A path that is a symbolic
// link has the file it points to replaced, keeping the link; a path that names a device or a
// pipe (/dev/null, /dev/stdout) is written directly. An existing file keeps its permissions.
// False with "cannot write '<path>': <reason>" in *error, and nothing left behind.
bool write_file_atomically(const std::string& path, const std::string& content, std::string* error);

#endif  // ROUTER_RESULTS_OUTPUT_FILE_H_

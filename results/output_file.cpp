/*
 * Compares files by device and inode, and replaces a file's content through a temporary that is
 * renamed over it. The two halves do not call each other: write_file_atomically never looks at the
 * inputs, so a caller that must spare them asks input_at first. The write itself branches on what
 * stat finds, with directories refused, other non-regular files written in place and the rest
 * replaced. Failures travel as errno values until failure turns them into text.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return id;
}

std::string failure(const std::string& path, int error_number) {
  return "cannot write '" + path + "': " + strerror(error_number);
}

// Writes all of content to fd; the errno of the failure otherwise.
int write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    // write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts at offset
    // 4 with 6 left.
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A device or a pipe cannot be replaced by a rename, and is not a file to keep whole.
bool write_in_place(const std::string& path, const std::string& content, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    *error = failure(path, errno);
    return false;
  }
  int failed = write_all(fd, content);
  // close runs even after a failed write, but its error counts only if no earlier one is held.
  if (close(fd) != 0 && failed == 0) failed = errno;
  if (failed != 0) *error = failure(path, failed);
  return failed == 0;
}

}  // namespace

FileIdentity identity_of_path(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? identity_of(st) : FileIdentity();
}

FileIdentity identity_of_descriptor(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? identity_of(st) : FileIdentity();
}

bool same_file(const FileIdentity& identity, const std::string& path) {
  const FileIdentity other = identity_of_path(path);
  // Both known flags are needed, since two unknown identities hold equal zeros and would match.
  return identity.known && other.known && identity.device == other.device &&
         identity.inode == other.inode;
}

const InputFile* input_at(const std::vector<InputFile>& inputs, const std::string& path) {
  for (const InputFile& input : inputs) {
    // The pointer is into inputs, so it lasts only while that vector is unchanged.
    if (same_file(input.identity, path)) return &input;
  }
  return nullptr;
}

bool write_file_atomically(const std::string& path, const std::string& content,
                           std::string* error) {
  std::string target = path;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      *error = failure(path, EISDIR);
      return false;
    }
    return write_in_place(path, content, error);
  }
  struct stat link;
  if (exists && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
      *error = failure(path, errno);
      return false;
    }
    target = resolved;
  }
  // "out/a.txt" splits into "out/" and "a.txt", giving temporaries like "out/.a.txt.123.0.tmp".
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A name of its own beside the target, so that the rename stays within one file system.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary =
        dir + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL refuses a name already in use; only that error moves on to the next attempt number.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = failure(path, errno);
    return false;
  }
  int failed = write_all(fd, content);
  // The umask narrows the 0666 given at creation, so the old mode is set explicitly; the mask
  // turns 0100644 into 0644.
  if (failed == 0 && exists && fchmod(fd, st.st_mode & 07777) != 0) failed = errno;
  if (failed == 0 && fsync(fd) != 0) failed = errno;
  if (close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && rename(temporary.c_str(), target.c_str()) != 0) failed = errno;
  if (failed != 0) {
    // The cause is already in failed, so unlink may overwrite errno.
    unlink(temporary.c_str());
    *error = failure(path, failed);
    return false;
  }
  return true;
}

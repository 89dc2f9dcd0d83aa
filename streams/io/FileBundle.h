#pragma once

#include <io/FileDescriptor.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace io {

/// A resource pack's index: for every listed file, the pack file that holds its bytes, their offset and count.
/// Registered as io::FileInputStream::sm_fileBundle, it redirects the reads of every listed name into its slice.
/// Names are compared byte for byte as the index gave them, joined to the base directory.
///
/// The index file ("bundleIndex.idx") is text: fields separated by ',' and line feeds (a run of separators
/// counts as one), in records of four: pack file, listed file, byte offset, byte size.
class FileBundle : public lang::Object {
 public:
  typedef lang::Hashtable<lang::String, FileDescriptor> Table;
  typedef Table::Iterator Iterator;

  /// An empty pack.
  FileBundle();
  /// Clears the registration as io::FileInputStream::sm_fileBundle when this pack is the registered one.
  ~FileBundle() override;

  /// Reads the index file named indexFile (through io::FileInputStream) and adds its records, joining every
  /// name in it to baseDirectory with io::PathName. Throws io::DataCorruptedException "FileBundle corrupted"
  /// for an index without records, an incomplete record, a NUL byte, or an offset or size that is negative or
  /// out of range; records before the fault stay added. The stream's io::IOException passes through.
  void parseIndex(lang::String const& indexFile, lang::String const& baseDirectory);
  /// Enters the file name (taken as it stands) as the slice of bundle at offset with size bytes, replacing
  /// an entry of the same name. Throws io::DataCorruptedException for a negative offset or size, or a slice
  /// whose end does not fit in an int.
  void addFile(lang::String const& name, lang::String const& bundle, int offset, int size);
  /// True when the name is listed.
  bool containsFile(lang::String const& name) const;
  /// The listed file's entry; lang::Exception "File not found in bundle" when the name is not listed.
  FileDescriptor const& getFileDescriptor(lang::String const& name) const;
  /// The listed file's pack file path; lang::Exception "File not found in bundle" when not listed.
  lang::String const& getBundle(lang::String const& name) const;
  /// The listed file's byte offset in its pack file; lang::Exception when not listed.
  int getOffset(lang::String const& name) const;
  /// The listed file's byte count; lang::Exception when not listed.
  int getSize(lang::String const& name) const;
  /// Number of listed files.
  int size() const { return m_files.size(); }

  /// The entries (name and FileDescriptor) in the table's order, not the index file's.
  Iterator begin() const { return m_files.begin(); }
  Iterator end() const { return m_files.end(); }

 private:
  Table m_files;
};

}  // namespace io

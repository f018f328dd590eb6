#pragma once
// Every program and package file carries a version stamp that OXA_FileUtils reads from the file
// without running it: the version dialog, the splash screen and the module version control use it.
// Put the stamp once into one source file of each binary (a viewer package gets its own from
// oxa_add_viewer_package, which writes that source file):
//
//   OXA_VERSION_STAMP(2, 1, 0, 57,
//                     "ProductName=OXA\n"
//                     "CompanyName=...\n"
//                     "FileDescription=...\n")
//
// The four numbers are the fixed file version (each 0 to 65535); the lines that follow are the
// version strings (ProductName, LegalCopyright, ProductVersion, FileVersion, Comments, CompanyName,
// FileDescription, InternalName, OriginalFileName), "Key=Value" each, one a line. FileVersion
// defaults to the four numbers.

#define OXA_VERSION_STAMP_TEXT_(major, minor, release, build, strings)                                        \
  "\n@OXA-VERSION-STAMP@\n"                                                                                   \
  "FixedFileVersion=" #major "." #minor "." #release "." #build "\n" strings "FileVersion=" #major "." #minor \
  "." #release "." #build "\n"                                                                                \
  "@OXA-VERSION-STAMP-END@\n"

#define OXA_VERSION_STAMP(major, minor, release, build, strings) \
  [[gnu::used]] static const char oxaVersionStamp[] = OXA_VERSION_STAMP_TEXT_(major, minor, release, build, strings);

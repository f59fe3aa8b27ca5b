#pragma once
// Another program that reads a folder's files while a test works in it, as a file manager
// showing the folder does (tests/support/FolderReaderProgram.cpp): started on construction, waited
// for until it watches, ended on destruction.
#include <string>
#include <vector>

namespace TestSupport {

class FolderReader {
public:
    // Watches folder and opens every new name in it.
    explicit FolderReader(const std::string& folder) : FolderReader({folder}, "watching") {}
    // Holds file open for reading until Stop.
    static FolderReader Holding(const std::string& file) { return FolderReader({"--hold", file}, "holding"); }
    FolderReader(FolderReader&& other) noexcept;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // True once the program is ready (watching, or holding its file).
    bool Ready() const { return m_ready; }
    // Ends the program; how many files it opened (-1 when that is unknown).
    long Stop();

private:
    FolderReader(const std::vector<std::string>& args, const std::string& ready);

    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_ready = false;
};

}  // namespace TestSupport

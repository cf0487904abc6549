// Shared test helpers.
#include "tests/support/test_support.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/base/cp932.h"

namespace quarnel::testing {

TempDir::TempDir()
{
    // A name nobody holds, made by create_directory (which fails on one that
    // exists), as mkdtemp does it: the same on Linux and Windows.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "quarnel-test-";
        // sizeof counts the array's terminating NUL, so 1 is taken off and the index stays within
        // the 36 letters and digits.
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
        std::error_code error;
        // The error_code overload returns false when the name is already taken or on failure,
        // without throwing, so the loop tries another name.
        if (std::filesystem::create_directory(path, error)) {
            // Read, write and run for the owner only.
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
            m_path = path;
            return;
        }
    }
    // Thrown only after 100 names in a row could not be made.
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The overload that takes an error_code does not throw, so the destructor cannot throw while
    // the folder is removed.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const
{
    const std::string path = File(name);
    // Binary so the bytes are written unchanged with no newline translation; trunc replaces a file
    // of the same name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failure to open and a failure to write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string TempDir::File(const std::string& name) const
{
    return (m_path / name).string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // The whole file, byte for byte, whatever it holds.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FixedClock::FixedClock()
{
    // tm_year counts from 1900 and tm_mon from 0, so this is March 1999; tm_wday 0 is Sunday, as
    // stated in the header.
    m_time.tm_year = 1999 - 1900;
    m_time.tm_mon = 2;
    m_time.tm_mday = 7;
    m_time.tm_wday = 0;
    m_time.tm_hour = 9;
    m_time.tm_min = 5;
    m_time.tm_sec = 3;
}

std::string Sjis(std::string_view utf8)
{
    return Utf8ToCp932(utf8);
}

}  // namespace quarnel::testing

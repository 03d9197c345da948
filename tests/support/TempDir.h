// A fresh directory in the system's temporary folder for one test, removed with everything in it
// afterwards.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        // A random name made by create_directory alone, as mkdtemp would, but on every system.
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0; attempt < 100 && !error; ++attempt) {
            const auto path = base / ("layercopier-test-" + std::to_string(random() % 1000000000));
            if (std::filesystem::create_directory(path, error)) {
                m_path = path.string();
                return;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty()) {
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of a name inside, joined with the system's own separator.
    std::string operator/(const std::string& name) const {
#ifdef _WIN32
        return m_path + "\\" + name;
#else
        return m_path + "/" + name;
#endif
    }
    // Names of everything in the directory, sorted: shows stray temporary files.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

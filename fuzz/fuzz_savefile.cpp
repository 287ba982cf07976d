// fuzz_savefile: bytes as a save file for the save-file library. Each input becomes the default
// save file; its keys (the member names, when it parses) and a few fixed ones are asked for with
// KeyExists, loaded as numbers, strings, containers and described records, and copied back with
// LoadJson/SaveJson; a value saved over the file must load back as it was saved.
// Crashes, sanitizer reports and a failed round trip stop the run.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzDataDir.h"
#include "engine/data/SaveFiles.h"

namespace {

using engine::SaveFiles;
using nlohmann::json;

enum class Mood { Calm = 0, Happy = 3, Angry = 7 };

// Read by its description through the field reader.
struct Seat {
    int row = 0;
    uint8_t number = 0;
    bool taken = false;
    bool operator==(const Seat&) const = default;
    static void Describe(auto& f) { f("row", &Seat::row)("number", &Seat::number)("taken", &Seat::taken); }
};

struct Ride {
    static constexpr std::string_view TypeName = "Ride";
    std::string name;
    int64_t visits = 0;
    float speed = 1.0f;
    double income = 0;
    Mood mood = Mood::Calm;
    std::vector<Seat> seats;
    std::optional<Seat> front;
    std::map<std::string, int> stock;
    std::vector<std::vector<float>> track;
    bool operator==(const Ride&) const = default;
    static void Describe(auto& f) {
        f("name", &Ride::name)("visits", &Ride::visits)("speed", &Ride::speed)("income", &Ride::income)(
            "mood", &Ride::mood)("seats", &Ride::seats)("front", &Ride::front)("stock", &Ride::stock)(
            "track", &Ride::track);
    }
};

// Every way of reading a key: none may crash, whatever the file holds.
void LoadEveryWay(std::string_view key) {
    (void)SaveFiles::KeyExists(key);
    (void)SaveFiles::Load<int>(key, 0);
    (void)SaveFiles::Load<int64_t>(key, 0);
    (void)SaveFiles::Load<uint8_t>(key, 0);
    (void)SaveFiles::Load<uint64_t>(key, 0);
    (void)SaveFiles::Load<float>(key, 0.0f);
    (void)SaveFiles::Load<double>(key, 0.0);
    (void)SaveFiles::Load<bool>(key, false);
    (void)SaveFiles::Load(key, "");
    (void)SaveFiles::Load<Mood>(key, Mood::Calm);
    (void)SaveFiles::Load<std::vector<int>>(key, {});
    (void)SaveFiles::Load<std::vector<std::string>>(key, {});
    (void)SaveFiles::Load<std::map<std::string, float>>(key, {});
    (void)SaveFiles::Load<std::optional<double>>(key, std::nullopt);
    (void)SaveFiles::Load<Seat>(key, {});
    (void)SaveFiles::Load<Ride>(key, {});
    (void)SaveFiles::Load<std::vector<Ride>>(key, {});
    (void)SaveFiles::Load<std::map<std::string, Ride>>(key, {});
    Ride kept;
    (void)SaveFiles::LoadInto(key, kept);
}

// The member names of the input, when it parses as an object (a handful: enough to reach
// every kind of value the input holds).
std::vector<std::string> KeysOf(std::string_view bytes) {
    std::vector<std::string> keys;
    const json parsed = json::parse(bytes, nullptr, false);
    if (!parsed.is_object()) return keys;
    for (const auto& [key, value] : parsed.items()) {
        keys.push_back(key);
        if (keys.size() == 8) break;
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& dir = fuzzsupport::FuzzDataDir::Get();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dir.Write(SaveFiles::DefaultFile, bytes);

    std::vector<std::string> keys = KeysOf(bytes);
    for (const char* fixed : {"Ride", "value", "SceneIndex", ""}) keys.emplace_back(fixed);
    for (const std::string& key : keys) LoadEveryWay(key);
    (void)SaveFiles::FileExists();

    // What was read is written back over the file, and must read back the same.
    for (const std::string& key : keys) {
        const std::optional<json> raw = SaveFiles::LoadJson(key);
        if (!raw) continue;
        if (!SaveFiles::SaveJson(key, *raw)) continue;  // a file that cannot be written is logged
        SaveFiles::ClearCache();
        if (SaveFiles::LoadJson(key) != raw)
            fuzzsupport::Fail("a value saved with SaveJson loads back changed");
    }
    const Ride ride = SaveFiles::Load<Ride>("Ride", {});
    if (SaveFiles::Save("Ride", ride)) {
        SaveFiles::ClearCache();
        if (!(SaveFiles::Load<Ride>("Ride", {}) == ride))
            fuzzsupport::Fail("a saved Ride loads back changed");
    }
    (void)SaveFiles::DeleteKey("value");
    (void)SaveFiles::DeleteFile();

    dir.Clear();
    return 0;
}

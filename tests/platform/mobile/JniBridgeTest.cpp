// The Android bindings meet their Java side only on a phone, where a wrong method name or signature is
// a crash at the first call. This reads both sides' sources and checks that every Java method the C++
// calls exists with that JNI signature, and that every native the Java side declares has its C++ export
// with the same parameters (and the other way round).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
const fs::path kRoot = WOBBLE_SOURCE_DIR;

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string JniType(std::string java) {
    static const std::map<std::string, std::string> kTypes = {
        {"void", "V"}, {"boolean", "Z"}, {"int", "I"}, {"long", "J"}, {"String", "Ljava/lang/String;"},
        {"int[]", "[I"}, {"String[]", "[Ljava/lang/String;"}};
    auto it = kTypes.find(java);
    return it == kTypes.end() ? "?" + java : it->second;
}

// "long id, final String unitId" -> "JLjava/lang/String;"
std::string JavaParams(const std::string& params) {
    std::string out;
    static const std::regex kParam(R"re((?:final\s+)?([\w\[\]]+)\s+\w+)re");
    for (std::sregex_iterator it(params.begin(), params.end(), kParam), end; it != end; ++it)
        out += JniType((*it)[1]);
    return out;
}

// "JNIEnv* env, jclass, jlong id, jstring error" -> "JLjava/lang/String;" (after env and class)
std::string NativeParams(const std::string& params) {
    static const std::map<std::string, std::string> kTypes = {
        {"jlong", "J"}, {"jint", "I"}, {"jboolean", "Z"}, {"jstring", "Ljava/lang/String;"}};
    std::string out;
    static const std::regex kParam(R"re(\b(j\w+)\s+\w+)re");
    for (std::sregex_iterator it(params.begin(), params.end(), kParam), end; it != end; ++it) {
        auto t = kTypes.find((*it)[1]);
        out += t == kTypes.end() ? "?" + (*it)[1].str() : t->second;
    }
    return out;
}

struct JavaSide {
    std::map<std::string, std::string> methods;  // "Class.name" -> "(args)ret", static ones
    std::set<std::string> natives;               // "Class.name(args)"
};

JavaSide ReadJava() {
    JavaSide side;
    static const std::regex kMethod(R"re(static\s+(native\s+)?(?:synchronized\s+)?([\w\[\]]+)\s+(\w+)\s*\(([^)]*)\))re");
    for (const auto& entry : fs::directory_iterator(kRoot / "android/app/src/main/java/com/wobbleroo/pet")) {
        const std::string cls = entry.path().stem().string(), text = Read(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), kMethod), end; it != end; ++it) {
            const auto& m = *it;
            const std::string name = cls + "." + m[3].str(), args = JavaParams(m[4]);
            if (m[1].matched)
                side.natives.insert(name + "(" + args + ")");
            else
                side.methods[name] = "(" + args + ")" + JniType(m[2]);
        }
    }
    return side;
}

TEST(JniBridgeTest, EveryJavaMethodTheBindingsCallExistsWithItsSignature) {
    const JavaSide java = ReadJava();
    ASSERT_FALSE(java.methods.empty());
    static const std::regex kBridge(R"re(kBridge = "com/wobbleroo/pet/(\w+)")re");
    static const std::regex kCall(R"re((?:CallStatic\w*|StaticMethod)\((?:env, )?kBridge, "(\w+)",\s*"([^"]+)")re");
    int calls = 0;
    for (const auto& entry : fs::directory_iterator(kRoot / "platform/mobile/android")) {
        const std::string text = Read(entry.path());
        std::smatch bridge;
        if (!std::regex_search(text, bridge, kBridge)) continue;
        for (std::sregex_iterator it(text.begin(), text.end(), kCall), end; it != end; ++it, ++calls) {
            const std::string name = bridge[1].str() + "." + (*it)[1].str();
            auto found = java.methods.find(name);
            ASSERT_NE(found, java.methods.end()) << entry.path().filename() << " calls " << name;
            EXPECT_EQ(found->second, (*it)[2].str()) << name;
        }
    }
    EXPECT_GT(calls, 20);
}

TEST(JniBridgeTest, EveryNativeHasItsExportWithTheSameParameters) {
    const JavaSide java = ReadJava();
    std::set<std::string> exported;
    static const std::regex kExport(R"re(Java_com_wobbleroo_pet_(\w+?)_(native\w+)\(([^)]*)\))re");
    for (const auto& entry : fs::directory_iterator(kRoot / "platform/mobile/android")) {
        const std::string text = Read(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), kExport), end; it != end; ++it)
            exported.insert((*it)[1].str() + "." + (*it)[2].str() + "(" + NativeParams((*it)[3]) + ")");
    }
    ASSERT_FALSE(java.natives.empty());
    EXPECT_EQ(exported, java.natives);
}

}  // namespace

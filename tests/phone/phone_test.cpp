// The phone's library as a phone's host loads and starts it, in a real Java VM: the host class
// loads SDL's library and libcarwash_native.so, whose start hook makes the game's application;
// the test's stand-in for SDL's activity then calls the library's SDL_main on a Java thread with
// the arguments an activity would pass. Each run is a process of its own (a VM cannot be
// started twice in one), and the test sees only what a phone would: the host's calls as the Java
// class records them, the trace and the store the game writes, and the platform log.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/runner/run_support.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long count_of(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// The store's rows as "key kind value", read behind the game's back.
std::vector<std::string> rows_of(const std::string& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv ORDER BY key", -1, &statement,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.push_back(
                    std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                    " " + std::to_string(sqlite3_column_int(statement, 1)) + " " +
                    std::to_string(sqlite3_column_int(statement, 2)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// ---- the child: a VM, the host's libraries, SDL's activity ------------------------------------

// The stand-in for SDL's activity's native half: it finds SDL_main in the game's library, the
// very copy the VM loaded, by name, and calls it with the activity's arguments.
jint JNICALL run_main(JNIEnv* env, jclass, jobjectArray args) {
    void* game = dlopen(PHONE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!game) return 126;
    using Main = int (*)(int, char**);
    auto sdl_main = reinterpret_cast<Main>(dlsym(game, "SDL_main"));
    if (!sdl_main) return 127;
    std::vector<std::string> words = {"app_process"};
    for (jsize i = 0; i < env->GetArrayLength(args); ++i) {
        auto word = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        const char* chars = env->GetStringUTFChars(word, nullptr);
        words.emplace_back(chars);
        env->ReleaseStringUTFChars(word, chars);
        env->DeleteLocalRef(word);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    return sdl_main(static_cast<int>(words.size()), argv.data());
}

// The stand-in for SDL's activity telling SDL of the app's trips away from the screen: the
// events SDL's own Java side sends, pushed into the very SDL the game's library uses.
void JNICALL tell_app_trip(JNIEnv*, jclass, jboolean away) {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    using Push = int (*)(SDL_Event*);
    auto push = sdl ? reinterpret_cast<Push>(dlsym(sdl, "SDL_PushEvent")) : nullptr;
    if (!push) return;
    const Uint32 types[2][2] = {{SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND},
                                {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND}};
    for (Uint32 type : types[away ? 1 : 0]) {
        SDL_Event event{};
        event.type = type;
        push(&event);
    }
}

jobjectArray java_strings(JNIEnv* env, const std::vector<std::string>& words) {
    jclass string_class = env->FindClass("java/lang/String");
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(words.size()), string_class, nullptr);
    for (std::size_t i = 0; i < words.size(); ++i) {
        jstring word = env->NewStringUTF(words[i].c_str());
        env->SetObjectArrayElement(array, static_cast<jsize>(i), word);
        env->DeleteLocalRef(word);
    }
    return array;
}

// What the host class recorded, one line each, from the method named (a String[] getter).
std::vector<std::string> recorded(JNIEnv* env, jclass host, const char* getter) {
    jmethodID take = env->GetStaticMethodID(host, getter, "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(host, take));
    std::vector<std::string> out;
    for (jsize i = 0; array && i < env->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        const char* chars = env->GetStringUTFChars(s, nullptr);
        out.emplace_back(chars);
        env->ReleaseStringUTFChars(s, chars);
        env->DeleteLocalRef(s);
    }
    return out;
}

struct PhoneRun {
    std::string host_classes = PHONE_HOST_CLASSES;
    float scale = 1.0f;                                // what getScaleLevel answers
    std::vector<std::vector<std::string>> activities;  // each activity's arguments
    bool reward_videos = false;
    bool trip_away = false;
};

// In the child: the whole phone, its output in `dir`. Never returns.
[[noreturn]] void phone_process(const PhoneRun& run, const std::string& dir) {
    const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || chdir(PHONE_BUILD_DIR) != 0) _exit(120);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A run that hangs ends here, failing its test rather than CI.
    alarm(300);
    std::string class_path =
        "-Djava.class.path=" + run.host_classes + ":" + std::string(PHONE_GAME_CLASSES);
    std::string library_path = "-Djava.library.path=" + std::string(PHONE_LIBRARY_PATH);
    JavaVMOption options[2];
    options[0].optionString = class_path.data();
    options[1].optionString = library_path.data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) _exit(121);
    jclass host = env->FindClass(CARWASH_HOST_CLASS);
    jclass game = env->FindClass("PhoneGame");
    if (!host || !game) _exit(122);
    env->SetStaticFloatField(host, env->GetStaticFieldID(host, "scale", "F"), run.scale);
    JNINativeMethod natives[] = {
        {const_cast<char*>("runMain"), const_cast<char*>("([Ljava/lang/String;)I"),
         reinterpret_cast<void*>(&run_main)},
        {const_cast<char*>("tellAppTrip"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&tell_app_trip)},
    };
    if (env->RegisterNatives(game, natives, 2) != JNI_OK) _exit(123);
    env->CallStaticVoidMethod(game, env->GetStaticMethodID(game, "load", "()V"));
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        _exit(124);
    }
    jclass string_array = env->FindClass("[Ljava/lang/String;");
    jobjectArray runs =
        env->NewObjectArray(static_cast<jsize>(run.activities.size()), string_array, nullptr);
    for (std::size_t i = 0; i < run.activities.size(); ++i)
        env->SetObjectArrayElement(runs, static_cast<jsize>(i),
                                   java_strings(env, run.activities[i]));
    const jint status = env->CallStaticIntMethod(
        game, env->GetStaticMethodID(game, "play", "([[Ljava/lang/String;ZZ)I"), runs,
        run.reward_videos ? JNI_TRUE : JNI_FALSE, run.trip_away ? JNI_TRUE : JNI_FALSE);
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        _exit(125);
    }
    std::ofstream(dir + "/threads.txt") << [&] {
        std::string text;
        for (const std::string& t : recorded(env, host, "takeThreads")) text += t + "\n";
        return text;
    }();
    std::ofstream(dir + "/calls.txt") << [&] {
        std::string text;
        for (const std::string& c : recorded(env, host, "takeCalls")) text += c + "\n";
        return text;
    }();
    std::fflush(stderr);
    _exit(status);
}

struct PhoneResult {
    int status = -1;
    std::string dir;
    std::string log;  // the platform log (stderr)
    std::vector<std::string> calls;
    std::vector<std::string> threads;
    std::vector<std::string> trace;
};

PhoneResult run_phone(const PhoneRun& run, const std::string& dir) {
    const pid_t child = fork();
    if (child == 0) phone_process(run, dir);
    int status = 0;
    waitpid(child, &status, 0);
    PhoneResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.dir = dir;
    result.log = read_file(dir + "/stderr.txt");
    result.calls = lines_of(read_file(dir + "/calls.txt"));
    result.threads = lines_of(read_file(dir + "/threads.txt"));
    result.trace = lines_of(read_file(dir + "/trace.txt"));
    return result;
}

// The arguments every activity of these tests passes: the run's own files, the pack of the
// build as the package's own (a relative name: SDL's file layer opens it), the design's frame,
// and a probe nobody answers (the phone's build has none anyway).
std::vector<std::string> arguments(const std::string& dir, const std::string& script) {
    return {"--script",    script,
            "--trace",     dir + "/trace.txt",
            "--store",     dir + "/store.sqlite",
            "--shots",     dir + "/shots",
            "--assets",    "assets",
            "--window",    "1024x768",
            "--probe-url", "http://127.0.0.1:9/"};
}

std::string write_script(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// The trace lines whose kind is `kind`, each with its time.
std::vector<std::string> timed_events(const std::vector<std::string>& trace,
                                      const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        const std::size_t space = line.find(' ');
        if (line.compare(space + 1, kind.size() + 1, kind + " ") == 0) out.push_back(line);
    }
    return out;
}

double time_of(const std::string& line) {
    return std::strtod(line.c_str(), nullptr);
}

const char* const kLoadedLine = "main: the game's native code is loaded; starting GameApp";
const char* const kHostLoadedLine = "host: the game's library is loaded";

TEST(Phone, TheLibraryPlaysTheDemoAsAPhonesHostStartsItAndANewActivityGoesOnWithTheSameGame) {
    const std::string dir = runner_test::fresh_dir("phone-demo");
    // After the demo (car 1 washed, so car 2 is reached and locked), a second activity asks for
    // car 2's video; the advert service grants the reward from a thread of its own.
    const std::string second =
        write_script(dir, "second.script", "wait 11\ntap 930 406\nwait 1\ntap 512 384\nwait 1\n");
    PhoneRun run;
    run.reward_videos = true;
    run.activities = {arguments(dir, CARWASH_DEMO_SCRIPT), {"--script", second}};
    const PhoneResult phone = run_phone(run, dir);
    ASSERT_EQ(phone.status, 0) << phone.log;

    // The start hook: its one line, once, as the library loads, before the host goes on.
    const std::vector<std::string> log = lines_of(phone.log);
    EXPECT_EQ(count_of(log, kLoadedLine), 1) << phone.log;
    const auto loaded = std::find(log.begin(), log.end(), kLoadedLine);
    const auto host_went_on = std::find(log.begin(), log.end(), kHostLoadedLine);
    EXPECT_LT(loaded, host_went_on) << phone.log;
    // No stand-in was made: it would have said what a phone opens for each call.
    EXPECT_EQ(phone.log.find("a phone would open"), std::string::npos) << phone.log;

    // Every host call the trace shows reached the Java class, with its signature, in order, and
    // from SDL's thread.
    std::vector<std::string> traced_calls;
    for (const std::string& line : timed_events(phone.trace, "host"))
        traced_calls.push_back(line.substr(line.find(" host ") + 6));
    EXPECT_EQ(phone.calls, traced_calls);
    EXPECT_FALSE(phone.calls.empty());
    EXPECT_EQ(std::count(phone.threads.begin(), phone.threads.end(), "SDLThread"),
              static_cast<long>(phone.threads.size()));

    // Launched once: a second activity went on with the same game.
    const auto scenes = runner_test::events_of(phone.trace, "scene");
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "run Loading_Screen"), 1);

    // The reward: in the first step after the advert service's call (the tap's own frame when
    // the call comes while the tap is handled), car 2's key is written again, on the game's
    // thread, in a frame of its own: after the tap's write, never in the middle of another.
    const auto host_lines = timed_events(phone.trace, "host");
    const auto video = std::find_if(host_lines.begin(), host_lines.end(), [](const std::string& l) {
        return l.find(" host displayVideoAds ()V") != std::string::npos;
    });
    ASSERT_NE(video, host_lines.end());
    const auto writes = timed_events(phone.trace, "store");
    std::vector<std::size_t> car_two;
    for (std::size_t i = 0; i < writes.size(); ++i)
        if (writes[i].find(" store set carselection2 bool true") != std::string::npos)
            car_two.push_back(i);
    ASSERT_EQ(car_two.size(), 2u) << "written at the tap, and again by the reward";
    EXPECT_DOUBLE_EQ(time_of(writes[car_two[0]]), time_of(*video));
    const double rewarded = time_of(writes[car_two[1]]);
    EXPECT_GE(rewarded, time_of(*video));
    EXPECT_LE(rewarded, time_of(*video) + 0.25) << "as soon as the reward is posted";
    ASSERT_LT(car_two[1] + 1, writes.size());
    EXPECT_NE(writes[car_two[1] + 1].find(" store flush"), std::string::npos)
        << "the write is flushed";
    EXPECT_EQ(rows_of(dir + "/store.sqlite"),
              (std::vector<std::string>{"car_level 0 2", "carselection2 1 1", "carselection3 1 0",
                                        "carselection4 1 0", "carselection5 1 0",
                                        "carselection6 1 0", "carselection7 1 0", "temp 0 1"}));
}

TEST(Phone, TheDemosTraceIsTheHeadlessProgramsOwn) {
    // The headless program on the same script, with the host answering as the Java class does.
    const std::string dir = runner_test::fresh_dir("phone-trace");
    PhoneRun run;
    run.activities = {arguments(dir, CARWASH_DEMO_SCRIPT)};
    const PhoneResult phone = run_phone(run, dir);
    ASSERT_EQ(phone.status, 0) << phone.log;
    const runner_test::RunResult headless =
        runner_test::run_carwash_args({"--script", CARWASH_DEMO_SCRIPT, "--assets",
                                       CARWASH_ASSETS_DIR, "--shots", dir + "/headless-shots"});
    ASSERT_EQ(headless.exit_status, 0) << headless.stderr_text;
    EXPECT_EQ(phone.trace, headless.trace);
}

TEST(Phone, TheAppLeavingTheScreenPausesTheGameInTheFrameItLeavesAndNoFrameRunsUntilItIsBack) {
    const std::string dir = runner_test::fresh_dir("phone-away");
    const std::string script = write_script(dir, "title.script", "wait 14\n");
    PhoneRun run;
    run.trip_away = true;
    run.activities = {arguments(dir, script)};
    const PhoneResult phone = run_phone(run, dir);
    ASSERT_EQ(phone.status, 0) << phone.log;
    // The game's own order as it leaves: the director, the music, the effects; and back.
    std::vector<std::string> trip;
    for (const std::string& line : phone.trace)
        if (line.find(" director ") != std::string::npos ||
            (!trip.empty() && (line.find(" audio pause-") != std::string::npos ||
                               line.find(" audio resume-") != std::string::npos)))
            trip.push_back(line);
    ASSERT_EQ(trip.size(), 6u) << phone.log;
    const auto frame_of = [](const std::string& line) { return std::lround(time_of(line) * 60); };
    const long left = frame_of(trip[0]);
    const std::vector<std::string> expected = {"director pause",      "audio pause-music",
                                               "audio pause-effects", "director resume",
                                               "audio resume-music",  "audio resume-effects"};
    for (std::size_t i = 0; i < trip.size(); ++i) {
        EXPECT_NE(trip[i].find(expected[i]), std::string::npos) << trip[i];
        // Each half in one frame; the second a frame after the first: the second away ran none.
        EXPECT_EQ(frame_of(trip[i]), i < 3 ? left : left + 1) << trip[i];
    }
}

TEST(Phone, TheHostsScaleReachesTheScreensAndAMethodTheHostLacksIsLoggedAndSkipped) {
    const std::string dir = runner_test::fresh_dir("phone-lacking");
    // The title asks for more games a second after it is built, and scales itself by the
    // host's answer on its first frames.
    const std::string script = write_script(dir, "title.script", "wait 13\ndump\nwait 1\n");
    PhoneRun run;
    run.host_classes = PHONE_LACKING_HOST_CLASSES;
    run.scale = 0.9f;
    run.activities = {arguments(dir, script)};
    const PhoneResult phone = run_phone(run, dir);
    ASSERT_EQ(phone.status, 0) << phone.log;
    const std::string missing = std::string(PHONE_LACKING_METHOD) + " ()V";
    const auto lacking = runner_test::events_of(phone.trace, "host-missing");
    EXPECT_EQ(std::count(lacking.begin(), lacking.end(), missing), 1);
    EXPECT_NE(phone.log.find("Failed to find static method id of " + missing), std::string::npos)
        << phone.log;
    EXPECT_EQ(std::count(phone.calls.begin(), phone.calls.end(), missing), 0);
    // The host's 0.9, from Java, is the title's scale: its height about its top edge.
    const auto logs = runner_test::events_of(phone.trace, "log");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Get Scale Height 0.900000"), logs.end());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "velkor_VIEW_SCALE= 0.900000"), logs.end());
    const std::string title =
        runner_test::node_line(runner_test::last_dump(phone.trace), "Layer MainScreen");
    EXPECT_NE(title.find("scale=1.00,0.90"), std::string::npos) << title;
    // The game played on past the missing method: the title is dumped a second after it.
    const auto missing_at = timed_events(phone.trace, "host-missing");
    const auto dumped_at = timed_events(phone.trace, "node");
    ASSERT_FALSE(missing_at.empty());
    ASSERT_FALSE(dumped_at.empty());
    EXPECT_LT(time_of(missing_at.front()), time_of(dumped_at.front()));
}

}  // namespace

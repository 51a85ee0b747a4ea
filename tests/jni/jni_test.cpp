// The game's calls into the host and the host's call into the game, through a real Java VM.

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridge/admob_helper.h"
#include "bridge/call_cpp_method.h"
#include "bridge/host_methods.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/jni/jni_host.h"
#include "engine/log.h"
#include "engine/services/host.h"
#include "engine/services/store.h"
#include "state/game_state.h"

namespace {

// Drives the game's calls to its host and the host's call back, with the Java side running in a VM
// inside this process. An operation goes through the application's JNI host to a static Java
// method that records it; the tests then drain that record and the engine's events and compare
// both with what they expect. In the other direction, Java threads call a native method bound
// here, and the store notes which thread makes the writes. The VM and the Java class's static
// fields last from test to test, while the application and its store are made anew.
JavaVM* g_vm = nullptr;
// Belongs to the thread that created the VM. JNI does not let another thread use it, so native
// code called from Java must take the JNIEnv passed to it.
JNIEnv* g_env = nullptr;

// One VM per process: started before the tests, never torn down (a VM cannot be restarted).
class JvmEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        // The option keeps a bare pointer into this string, so the text must stay alive while the
        // VM is created.
        static std::string class_path = std::string("-Djava.class.path=") + JNI_TEST_CLASSPATH;
        JavaVMOption options[1];
        options[0].optionString = class_path.data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        // An option the VM does not know makes its creation fail instead of being skipped. A fatal
        // failure in this SetUp keeps googletest from running the tests.
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);
    }
};

// Initialised before main, so the environment is registered by the time the tests run. Googletest
// owns the object and deletes it.
const testing::Environment* const g_jvm = testing::AddGlobalTestEnvironment(new JvmEnvironment);

jclass host_class() {
    jclass cls = g_env->FindClass(CARWASH_HOST_CLASS);
    EXPECT_NE(cls, nullptr);
    return cls;
}

// The callers need the record emptied by each look: a call left over from before would break their
// exact comparisons.
std::vector<std::string> take_host_calls() {
    jclass cls = host_class();
    jmethodID take = g_env->GetStaticMethodID(cls, "takeCalls", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(g_env->CallStaticObjectMethod(cls, take));
    std::vector<std::string> calls;
    for (jsize i = 0; i < g_env->GetArrayLength(array); ++i) {
        auto s = static_cast<jstring>(g_env->GetObjectArrayElement(array, i));
        const char* chars = g_env->GetStringUTFChars(s, nullptr);
        calls.emplace_back(chars);
        g_env->ReleaseStringUTFChars(s, chars);
        // This thread does not return to Java, which would free its local references, so each one
        // is deleted by hand.
        g_env->DeleteLocalRef(s);
    }
    g_env->DeleteLocalRef(array);
    g_env->DeleteLocalRef(cls);
    return calls;
}

// Writes go to memory, and each remembers the thread it came from.
class ThreadNotingStore final : public eng::KeyValueStore {
  public:
    int get_int(const std::string& key) override { return values_[key]; }
    bool get_bool(const std::string& key) override { return values_[key] != 0; }
    void set_int(const std::string& key, int v) override { write(key, v); }
    void set_bool(const std::string& key, bool v) override { write(key, v ? 1 : 0); }
    // Integers and booleans share one map, so a key written as either kind counts as present for
    // both.
    bool has_int(const std::string& key) override { return values_.count(key) != 0; }
    bool has_bool(const std::string& key) override { return values_.count(key) != 0; }
    // Never lowers a value: 5 raised to at least 3 stays 5. The write is noted even when the value
    // does not change.
    int raise_int(const std::string& key, int at_least) override {
        write(key, std::max(values_[key], at_least));
        return values_[key];
    }
    bool set_int_if_absent(const std::string& key, int v) override {
        if (values_.count(key)) return false;
        write(key, v);
        return true;
    }
    bool set_bool_if_absent(const std::string& key, bool v) override {
        return set_int_if_absent(key, v ? 1 : 0);
    }
    void flush() override {}
    void refresh() override {}
    std::vector<std::string> close() override { return {}; }
    std::vector<std::thread::id> writers;

  private:
    // The setters all end here, so writers gets one entry for each write, in order, repeats
    // included.
    void write(const std::string& key, int v) {
        values_[key] = v;
        writers.push_back(std::this_thread::get_id());
    }
    std::map<std::string, int> values_;
};

// The engine's events as the trace words them, one "KIND PAYLOAD" line an event.
std::vector<std::string> lines_of(eng::Engine& engine) {
    std::vector<std::string> lines;
    for (const eng::GameEvent& event : engine.events().take())
        lines.push_back(eng::event_text(event));
    return lines;
}

class JniBridge : public testing::Test {
  protected:
    void SetUp() override {
        // Game state such as get_free_car2_video is global and outlives the application, so a test
        // must not inherit what the one before it set.
        reset_game_state();
        app_ = std::make_unique<eng::Application>();
        app_->engine().set_host(eng::make_jni_host(g_vm));
        app_->engine().events().set_kept(true);
        auto store = std::make_unique<ThreadNotingStore>();
        // Taken before the move, because the engine owns the store afterwards. The pointer is good
        // only until TearDown resets the application.
        store_ = store.get();
        app_->engine().set_store(std::move(store));
        eng::set_platform_log_sink([this](const std::string& tag, const std::string& line) {
            platform_lines_.push_back(tag + ": " + line);
        });
        // Drops whatever the Java class recorded before this test began, since its record outlives
        // the fixture.
        take_host_calls();
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before the fixture goes.
        eng::set_platform_log_sink(nullptr);
        app_.reset();
    }
    void step_frame() {
        app_->engine().director().begin_frame();
        app_->engine().director().step(1.0f / 60);
    }

    std::unique_ptr<eng::Application> app_;
    ThreadNotingStore* store_ = nullptr;
    std::vector<std::string> platform_lines_;
};

TEST_F(JniBridge, EveryOperationCallsItsHostMethodOnceInOrderThenLogsItsLine) {
    // What the Java class records, and the game's log line that follows; the trace has both.
    struct Case {
        // A plain function pointer: lambdas that capture nothing convert to it, which is how
        // operations with arguments fit in the same table.
        void (*operation)();
        const char* arrives;
        const char* logs;  // null: no line
    };
    const Case cases[] = {
        {AdmobHelper::isDataConnection, "isDataConnection ()V", nullptr},
        {AdmobHelper::game1_link, "game1_link ()V", nullptr},
        {AdmobHelper::game2_link, "game2_link ()V", nullptr},
        {AdmobHelper::game3_link, "game3_link ()V", nullptr},
        {AdmobHelper::game4_link, "game4_link ()V", nullptr},
        {AdmobHelper::hideAd, "hideAd ()V", nullptr},
        {AdmobHelper::showAd, "showAd ()V", nullptr},
        {AdmobHelper::showAdFullScreen, "showFullAd ()V", "Android full screen called"},
        {AdmobHelper::getScale_View, "getScaleLevel ()F", "Get Scale Height 1.000000"},
        {AdmobHelper::hint_enable, "setHintEnable ()V", "Android setHintEnable"},
        {AdmobHelper::hint_rewarded, "callRewardedVideo ()V", "Android callRewardedVideo"},
        {AdmobHelper::Prealod_fullad, "Prealod_fullad ()V", nullptr},
        {AdmobHelper::shareApp, "shareApp ()V", nullptr},
        {AdmobHelper::rateUs, "rateUs ()V", nullptr},
        {AdmobHelper::moreGames, "moreGames ()V", nullptr},
        {AdmobHelper::game_desc, "game_desc ()V", nullptr},
        {AdmobHelper::playphone_showLederBoard, "playphone_showLederBoard ()V", nullptr},
        {AdmobHelper::playphone_submitscore, "playphone_submitscore ()V", nullptr},
        {AdmobHelper::exitDialog, "extiDialog ()V", nullptr},
        {AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN, "showChartboost_FULLAD ()V",
         "CHARTBOOST FULLAD CALLED"},
        {AdmobHelper::SHOW_SHARTBOOST_MOREAPP, "showChartboost_MOREAPP ()V",
         "CHARTBOOST MOREAPP CALLED"},
        {AdmobHelper::SHOW_SHARTBOOST_VIDEO_ADD, "showChartboost_MOREAPP ()V",
         "CHARTBOOST VIDEO_ADD CALLED"},
        {AdmobHelper::SHOW_SHARTBOOST_REWARDED_VIDEO, "showChartboost_VIDEOADD ()V",
         "CHARTBOOST REWARDED_VIDEO CALLED"},
        {AdmobHelper::SHOW_ADCOLONY_REWARDED_VIDEO, "Adcolony_V4V_Video ()V",
         "ADCOLONY REWARDED_VIDEO CALLED"},
        {AdmobHelper::APPNEXT_VIDEO_AD, "APPNEXT_VIDEO_AD ()V", "APPNEXT_VIDEO_AD CALLED"},
        {AdmobHelper::AppLovin_FullAd, "AppLovin_FullAd ()V", "AppLovin_FullAd CALLED"},
        {AdmobHelper::LeaderBoard, "viewBoard ()V", "LeaderBoard CALLED"},
        {AdmobHelper::showVideo, "displayVideoAds ()V", "showVideo"},
        {AdmobHelper::viewBoard, "showLeaderBoard ()V", "showLeaderBoard"},
        {AdmobHelper::shareTwitter, "shareTwitter ()V", "shareTwitter"},
        {AdmobHelper::ShareFb, "shareFb ()V", "ShareFb"},
        {[] { EXPECT_FALSE(AdmobHelper::isSignedIn()); }, "isSignedIn ()V", "isSignedIn"},
        {AdmobHelper::signIn, "gameServicesSignIn ()V", "signIn leaderboard"},
        {AdmobHelper::signOut, "gameServicesSignOut ()V", "gameServicesSignOut leaderboard"},
        {[] { AdmobHelper::submitScore(1234567); }, "Submit_Score (J)V 1234567",
         "Submit_Score leaderboard"},
        {[] { AdmobHelper::unlockAchievement("first"); }, "unlockAchievement ()V",
         "unlockAchievement leaderboard"},
        {[] { AdmobHelper::incrementAchievement("first", 3); }, "incrementAchievement ()V",
         "incrementAchievement leaderboard"},
        {AdmobHelper::showAchievements, "showAchievements ()V", "showAchievements leaderboard"},
        {AdmobHelper::showLeaderboards, "showLeaderBoard ()V", "showLeaderBoard leaderboard"},
        {[] { AdmobHelper::showLeaderboard("board"); }, "showLeaderboard ()V",
         "showLeaderboard leaderboard"},
    };
    // Compares only the counts. An operation added to the bridge's table fails here until it gets
    // a row above.
    ASSERT_EQ(std::size(cases), std::size(bridge::kOperations)) << "a case for each operation";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrives);
        // Discards earlier events, so that the comparison below sees this operation's alone.
        lines_of(app_->engine());
        c.operation();
        EXPECT_EQ(take_host_calls(), std::vector<std::string>{c.arrives});
        // For submitScore this expects "host Submit_Score (J)V 1234567" and then "log Submit_Score
        // leaderboard"; a swapped order fails too.
        std::vector<std::string> traced = {std::string("host ") + c.arrives};
        if (c.logs) traced.push_back(std::string("log ") + c.logs);
        EXPECT_EQ(lines_of(app_->engine()), traced);
    }
    // Depends on the order of the rows: showAd comes after hideAd, and no later row hides the
    // advert again.
    EXPECT_TRUE(AdmobHelper::isAdShowing);
    EXPECT_TRUE(platform_lines_.empty()) << platform_lines_.front();
}

TEST_F(JniBridge, ScaleAndBannerFollowUpsTakeTheHostsAnswer) {
    jclass cls = host_class();
    g_env->SetStaticFloatField(cls, g_env->GetStaticFieldID(cls, "scale", "F"), 0.9f);
    AdmobHelper::getScale_View();
    EXPECT_EQ(scale_view, 0.9f);
    // Hiding first makes sure the true expected after showAd is not left over from earlier.
    AdmobHelper::hideAd();
    EXPECT_FALSE(AdmobHelper::isAdShowing);
    AdmobHelper::showAd();
    EXPECT_TRUE(AdmobHelper::isAdShowing);
    // The field is static and the VM is shared, and the table test expects a scale of 1.000000, so
    // the value is put back.
    g_env->SetStaticFloatField(cls, g_env->GetStaticFieldID(cls, "scale", "F"), 1.0f);
    g_env->DeleteLocalRef(cls);
}

TEST_F(JniBridge, MissingClassOrMethodIsLoggedAndReportedAsNotFound) {
    eng::HostCalls& host = app_->engine().host();
    // The lookup fails at a different point in each: the class, the method's name, and the
    // signature, where the method exists only as ()F.
    const eng::HostCall missing[] = {
        {"no/such/Activity", "moreGames", "()V", std::nullopt},
        {CARWASH_HOST_CLASS, "noSuchMethod", "()V", std::nullopt},
        {CARWASH_HOST_CLASS, "getScaleLevel", "()V", std::nullopt},  // wrong signature
    };
    for (const eng::HostCall& call : missing) {
        platform_lines_.clear();
        EXPECT_FALSE(host.call_static(call).found) << call.method;
        EXPECT_FALSE(platform_lines_.empty()) << call.method;
        // A failed JNI lookup leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared, so the host has to clear it.
        EXPECT_FALSE(g_env->ExceptionCheck()) << "a pending exception was left behind";
    }
    EXPECT_TRUE(take_host_calls().empty());
}

// The host's native method, bound to the test's own bridge (the phone's library binds the
// library's by its JNI export name; tests/phone loads that one).
void JNICALL call_cpp_method(JNIEnv*, jclass) {
    // Runs on whichever Java thread made the call, not on the test's own.
    bridge::call_cpp_method_from_host();
}

TEST_F(JniBridge, CallCppMethodFromJavaThreadsWritesOnTheGameThread) {
    jclass cls = host_class();
    JNINativeMethod native{const_cast<char*>("callCppMethod"), const_cast<char*>("()V"),
                           reinterpret_cast<void*>(&call_cpp_method)};
    // Has to come before the Java threads start, as calling an unbound native method throws
    // UnsatisfiedLinkError.
    ASSERT_EQ(g_env->RegisterNatives(cls, &native, 1), JNI_OK);

    // Only cars 2 and 4 are asked for, so carselection3 must still read false at the end.
    get_free_car2_video = 1;
    get_free_car4_video = 1;
    jmethodID from_threads = g_env->GetStaticMethodID(cls, "callCppMethodFromThreads", "(II)V");
    g_env->CallStaticVoidMethod(cls, from_threads, 3, 5);
    ASSERT_FALSE(g_env->ExceptionCheck());
    g_env->DeleteLocalRef(cls);

    // This check and the count below rely on the Java method returning only after its threads have
    // finished.
    EXPECT_TRUE(store_->writers.empty()) << "the host's threads wrote the store themselves";
    // One step must carry out all the calls waiting from the host's threads.
    step_frame();
    EXPECT_TRUE(store_->get_bool("carselection2"));
    EXPECT_TRUE(store_->get_bool("carselection4"));
    EXPECT_FALSE(store_->get_bool("carselection3"));
    // 3 × 5 = 15 calls, each writing carselection2 and carselection4, give 30 writes; calls merged
    // or lost on the way would give fewer.
    ASSERT_EQ(store_->writers.size(), 30u);  // 15 calls, two cars each
    for (std::thread::id writer : store_->writers) EXPECT_EQ(writer, std::this_thread::get_id());
}

}  // namespace

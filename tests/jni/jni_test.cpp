// The game's calls into the host and the host's call into the game, through a real Java VM.

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/admob_helper.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/jni/jni_host.h"
#include "engine/log.h"
#include "engine/services/host.h"
#include "engine/services/store.h"
#include "state/game_state.h"

namespace {

JavaVM* g_vm = nullptr;
JNIEnv* g_env = nullptr;

// One VM per process: started before the tests, never torn down (a VM cannot be restarted).
class JvmEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        static std::string class_path = std::string("-Djava.class.path=") + JNI_TEST_CLASSPATH;
        JavaVMOption options[1];
        options[0].optionString = class_path.data();
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 1;
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&g_env), &args), JNI_OK);
    }
};

const testing::Environment* const g_jvm = testing::AddGlobalTestEnvironment(new JvmEnvironment);

jclass host_class() {
    jclass cls = g_env->FindClass(CARWASH_HOST_CLASS);
    EXPECT_NE(cls, nullptr);
    return cls;
}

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
    bool has_int(const std::string& key) override { return values_.count(key) != 0; }
    bool has_bool(const std::string& key) override { return values_.count(key) != 0; }
    int raise_int(const std::string& key, int at_least) override {
        write(key, std::max(values_[key], at_least));
        return values_[key];
    }
    void flush() override {}
    void refresh() override {}
    std::vector<std::thread::id> writers;

  private:
    void write(const std::string& key, int v) {
        values_[key] = v;
        writers.push_back(std::this_thread::get_id());
    }
    std::map<std::string, int> values_;
};

class JniBridge : public testing::Test {
  protected:
    void SetUp() override {
        reset_game_state();
        app_ = std::make_unique<eng::Application>();
        app_->engine().set_host(eng::make_jni_host(g_vm));
        auto store = std::make_unique<ThreadNotingStore>();
        store_ = store.get();
        app_->engine().set_store(std::move(store));
        eng::set_platform_log_sink([this](const std::string& tag, const std::string& line) {
            platform_lines_.push_back(tag + ": " + line);
        });
        take_host_calls();
    }
    void TearDown() override {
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

TEST_F(JniBridge, EveryOperationCallsItsHostMethodOnceInOrder) {
    struct Case {
        void (*operation)();
        const char* arrives;
    };
    const Case cases[] = {
        {AdmobHelper::isDataConnection, "isDataConnection ()V"},
        {AdmobHelper::game1_link, "game1_link ()V"},
        {AdmobHelper::game2_link, "game2_link ()V"},
        {AdmobHelper::game3_link, "game3_link ()V"},
        {AdmobHelper::game4_link, "game4_link ()V"},
        {AdmobHelper::hideAd, "hideAd ()V"},
        {AdmobHelper::showAd, "showAd ()V"},
        {AdmobHelper::showAdFullScreen, "showFullAd ()V"},
        {AdmobHelper::getScale_View, "getScaleLevel ()F"},
        {AdmobHelper::hint_enable, "setHintEnable ()V"},
        {AdmobHelper::hint_rewarded, "callRewardedVideo ()V"},
        {AdmobHelper::Prealod_fullad, "Prealod_fullad ()V"},
        {AdmobHelper::shareApp, "shareApp ()V"},
        {AdmobHelper::rateUs, "rateUs ()V"},
        {AdmobHelper::moreGames, "moreGames ()V"},
        {AdmobHelper::game_desc, "game_desc ()V"},
        {AdmobHelper::playphone_showLederBoard, "playphone_showLederBoard ()V"},
        {AdmobHelper::playphone_submitscore, "playphone_submitscore ()V"},
        {AdmobHelper::exitDialog, "extiDialog ()V"},
        {AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN, "showChartboost_FULLAD ()V"},
        {AdmobHelper::SHOW_SHARTBOOST_MOREAPP, "showChartboost_MOREAPP ()V"},
        {AdmobHelper::SHOW_SHARTBOOST_VIDEO_ADD, "showChartboost_MOREAPP ()V"},
        {AdmobHelper::SHOW_SHARTBOOST_REWARDED_VIDEO, "showChartboost_VIDEOADD ()V"},
        {AdmobHelper::SHOW_ADCOLONY_REWARDED_VIDEO, "Adcolony_V4V_Video ()V"},
        {AdmobHelper::APPNEXT_VIDEO_AD, "APPNEXT_VIDEO_AD ()V"},
        {AdmobHelper::AppLovin_FullAd, "AppLovin_FullAd ()V"},
        {AdmobHelper::LeaderBoard, "viewBoard ()V"},
        {AdmobHelper::showVideo, "displayVideoAds ()V"},
        {AdmobHelper::viewBoard, "showLeaderBoard ()V"},
        {AdmobHelper::shareTwitter, "shareTwitter ()V"},
        {AdmobHelper::ShareFb, "shareFb ()V"},
        {[] { EXPECT_FALSE(AdmobHelper::isSignedIn()); }, "isSignedIn ()V"},
        {AdmobHelper::signIn, "gameServicesSignIn ()V"},
        {AdmobHelper::signOut, "gameServicesSignOut ()V"},
        {[] { AdmobHelper::submitScore(1234567); }, "Submit_Score (J)V 1234567"},
        {[] { AdmobHelper::unlockAchievement("first"); }, "unlockAchievement ()V"},
        {[] { AdmobHelper::incrementAchievement("first", 3); }, "incrementAchievement ()V"},
        {AdmobHelper::showAchievements, "showAchievements ()V"},
        {AdmobHelper::showLeaderboards, "showLeaderBoard ()V"},
        {[] { AdmobHelper::showLeaderboard("board"); }, "showLeaderboard ()V"},
    };
    ASSERT_EQ(std::size(cases), 40u);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        c.operation();
        expected.push_back(c.arrives);
    }
    EXPECT_EQ(take_host_calls(), expected);
    EXPECT_TRUE(AdmobHelper::isAdShowing);
    EXPECT_TRUE(platform_lines_.empty()) << platform_lines_.front();
}

TEST_F(JniBridge, ScaleAndBannerFollowUpsTakeTheHostsAnswer) {
    jclass cls = host_class();
    g_env->SetStaticFloatField(cls, g_env->GetStaticFieldID(cls, "scale", "F"), 0.9f);
    AdmobHelper::getScale_View();
    EXPECT_EQ(scale_view, 0.9f);
    AdmobHelper::hideAd();
    EXPECT_FALSE(AdmobHelper::isAdShowing);
    AdmobHelper::showAd();
    EXPECT_TRUE(AdmobHelper::isAdShowing);
    g_env->SetStaticFloatField(cls, g_env->GetStaticFieldID(cls, "scale", "F"), 1.0f);
    g_env->DeleteLocalRef(cls);
}

TEST_F(JniBridge, MissingClassOrMethodIsLoggedAndReportedAsNotFound) {
    eng::HostCalls& host = app_->engine().host();
    const eng::HostCall missing[] = {
        {"no/such/Activity", "moreGames", "()V", std::nullopt},
        {CARWASH_HOST_CLASS, "noSuchMethod", "()V", std::nullopt},
        {CARWASH_HOST_CLASS, "getScaleLevel", "()V", std::nullopt},  // wrong signature
    };
    for (const eng::HostCall& call : missing) {
        platform_lines_.clear();
        EXPECT_FALSE(host.call_static(call).found) << call.method;
        EXPECT_FALSE(platform_lines_.empty()) << call.method;
        EXPECT_FALSE(g_env->ExceptionCheck()) << "a pending exception was left behind";
    }
    EXPECT_TRUE(take_host_calls().empty());
}

TEST_F(JniBridge, CallCppMethodFromJavaThreadsWritesOnTheGameThread) {
    jclass cls = host_class();
    jmethodID load = g_env->GetStaticMethodID(cls, "loadLibrary", "(Ljava/lang/String;)V");
    jstring path = g_env->NewStringUTF(JNI_TEST_LIBRARY);
    g_env->CallStaticVoidMethod(cls, load, path);
    ASSERT_FALSE(g_env->ExceptionCheck());
    g_env->DeleteLocalRef(path);

    get_free_car2_video = 1;
    get_free_car4_video = 1;
    jmethodID from_threads = g_env->GetStaticMethodID(cls, "callCppMethodFromThreads", "(II)V");
    g_env->CallStaticVoidMethod(cls, from_threads, 3, 5);
    ASSERT_FALSE(g_env->ExceptionCheck());
    g_env->DeleteLocalRef(cls);

    EXPECT_TRUE(store_->writers.empty()) << "the host's threads wrote the store themselves";
    step_frame();
    EXPECT_TRUE(store_->get_bool("carselection2"));
    EXPECT_TRUE(store_->get_bool("carselection4"));
    EXPECT_FALSE(store_->get_bool("carselection3"));
    ASSERT_EQ(store_->writers.size(), 30u);  // 15 calls, two cars each
    for (std::thread::id writer : store_->writers) EXPECT_EQ(writer, std::this_thread::get_id());
}

}  // namespace

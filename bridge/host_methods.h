#pragma once
// The host activity's static methods and the game's operations on them, written once. The
// bridge calls through these rows, the stand-ins for the host (the desktop's, Node's, the
// page's) answer by them, and the JVM test's Java class is generated from them. Names,
// signatures and log lines are the phone's and the game's own: a byte changed here is another
// method on the phone, or another line in every trace.

#include <cstddef>
#include <string_view>

namespace bridge {

// One per static method of the host class, in the order of kHostMethods, named as the host
// names them.
enum class HostMethodId {
    isDataConnection,
    game1_link,
    game2_link,
    game3_link,
    game4_link,
    hideAd,
    showAd,
    showFullAd,
    getScaleLevel,
    setHintEnable,
    callRewardedVideo,
    Prealod_fullad,
    shareApp,
    rateUs,
    moreGames,
    game_desc,
    playphone_showLederBoard,
    playphone_submitscore,
    extiDialog,
    showChartboost_FULLAD,
    showChartboost_MOREAPP,
    showChartboost_VIDEOADD,
    Adcolony_V4V_Video,
    APPNEXT_VIDEO_AD,
    AppLovin_FullAd,
    viewBoard,
    displayVideoAds,
    showLeaderBoard,
    shareTwitter,
    shareFb,
    isSignedIn,
    gameServicesSignIn,
    gameServicesSignOut,
    Submit_Score,
    unlockAchievement,
    incrementAchievement,
    showAchievements,
    showLeaderboard,
};

struct HostMethod {
    HostMethodId id;
    const char* name;
    // "()V"; "()F", which answers a float; or "(J)V", which takes a long.
    const char* signature;
    // What a phone shows for it, in words for the console; null: nothing to see.
    const char* would_open;
    // An advert whose service grants the unlock reward a while after it has played, from a
    // thread of its own.
    bool grants_reward;
};

inline constexpr HostMethod kHostMethods[] = {
    {HostMethodId::isDataConnection, "isDataConnection", "()V", nullptr, false},
    {HostMethodId::game1_link, "game1_link", "()V", "the store page of the first other game",
     false},
    {HostMethodId::game2_link, "game2_link", "()V", "the store page of the second other game",
     false},
    {HostMethodId::game3_link, "game3_link", "()V", "the store page of the third other game",
     false},
    {HostMethodId::game4_link, "game4_link", "()V", "the store page of the fourth other game",
     false},
    {HostMethodId::hideAd, "hideAd", "()V", nullptr, false},
    {HostMethodId::showAd, "showAd", "()V", nullptr, false},
    {HostMethodId::showFullAd, "showFullAd", "()V", "a full-screen advert", false},
    {HostMethodId::getScaleLevel, "getScaleLevel", "()F", nullptr, false},
    {HostMethodId::setHintEnable, "setHintEnable", "()V", nullptr, false},
    {HostMethodId::callRewardedVideo, "callRewardedVideo", "()V", "a rewarded video", false},
    {HostMethodId::Prealod_fullad, "Prealod_fullad", "()V", nullptr, false},
    {HostMethodId::shareApp, "shareApp", "()V", "the share sheet", false},
    {HostMethodId::rateUs, "rateUs", "()V", "the game's rating page", false},
    {HostMethodId::moreGames, "moreGames", "()V", "the more-games page", false},
    {HostMethodId::game_desc, "game_desc", "()V", nullptr, false},
    {HostMethodId::playphone_showLederBoard, "playphone_showLederBoard", "()V", nullptr, false},
    {HostMethodId::playphone_submitscore, "playphone_submitscore", "()V", nullptr, false},
    // The host spells its exit dialog this way.
    {HostMethodId::extiDialog, "extiDialog", "()V", nullptr, false},
    {HostMethodId::showChartboost_FULLAD, "showChartboost_FULLAD", "()V", "a full-screen advert",
     false},
    {HostMethodId::showChartboost_MOREAPP, "showChartboost_MOREAPP", "()V", "the more-apps page",
     false},
    {HostMethodId::showChartboost_VIDEOADD, "showChartboost_VIDEOADD", "()V", "a rewarded video",
     false},
    {HostMethodId::Adcolony_V4V_Video, "Adcolony_V4V_Video", "()V", "a rewarded video", false},
    {HostMethodId::APPNEXT_VIDEO_AD, "APPNEXT_VIDEO_AD", "()V", "a video advert", false},
    {HostMethodId::AppLovin_FullAd, "AppLovin_FullAd", "()V", "a full-screen advert", true},
    {HostMethodId::viewBoard, "viewBoard", "()V", "the leaderboard", false},
    {HostMethodId::displayVideoAds, "displayVideoAds", "()V", "a video advert", true},
    {HostMethodId::showLeaderBoard, "showLeaderBoard", "()V", "the leaderboards", false},
    {HostMethodId::shareTwitter, "shareTwitter", "()V", "sharing on a social network", false},
    {HostMethodId::shareFb, "shareFb", "()V", "sharing on a social network", false},
    {HostMethodId::isSignedIn, "isSignedIn", "()V", nullptr, false},
    {HostMethodId::gameServicesSignIn, "gameServicesSignIn", "()V", nullptr, false},
    {HostMethodId::gameServicesSignOut, "gameServicesSignOut", "()V", nullptr, false},
    {HostMethodId::Submit_Score, "Submit_Score", "(J)V", nullptr, false},
    {HostMethodId::unlockAchievement, "unlockAchievement", "()V", nullptr, false},
    {HostMethodId::incrementAchievement, "incrementAchievement", "()V", nullptr, false},
    {HostMethodId::showAchievements, "showAchievements", "()V", "the achievements", false},
    {HostMethodId::showLeaderboard, "showLeaderboard", "()V", "a leaderboard", false},
};

constexpr const HostMethod& host_method(HostMethodId id) {
    return kHostMethods[static_cast<std::size_t>(id)];
}

// The row of the host's method `name` with `signature`; null when the host has none.
const HostMethod* find_host_method(std::string_view name, std::string_view signature);

// One per operation of AdmobHelper (bridge/admob_helper.h), in the order of kOperations, named
// as AdmobHelper names them.
enum class Operation {
    isDataConnection,
    game1_link,
    game2_link,
    game3_link,
    game4_link,
    hideAd,
    showAd,
    showAdFullScreen,
    getScale_View,
    hint_enable,
    hint_rewarded,
    Prealod_fullad,
    shareApp,
    rateUs,
    moreGames,
    game_desc,
    playphone_showLederBoard,
    playphone_submitscore,
    exitDialog,
    SHOW_CHARTBOOST_FULLSCREEN,
    SHOW_SHARTBOOST_MOREAPP,
    SHOW_SHARTBOOST_VIDEO_ADD,
    SHOW_SHARTBOOST_REWARDED_VIDEO,
    SHOW_ADCOLONY_REWARDED_VIDEO,
    APPNEXT_VIDEO_AD,
    AppLovin_FullAd,
    LeaderBoard,
    showVideo,
    viewBoard,
    shareTwitter,
    ShareFb,
    isSignedIn,
    signIn,
    signOut,
    submitScore,
    unlockAchievement,
    incrementAchievement,
    showAchievements,
    showLeaderboards,
    showLeaderboard,
};

struct OperationRow {
    Operation operation;
    // The one host method it calls.
    HostMethodId method;
    // The game's line in the log once the call is made, found or not; null: none.
    const char* log_line;
};

inline constexpr OperationRow kOperations[] = {
    {Operation::isDataConnection, HostMethodId::isDataConnection, nullptr},
    {Operation::game1_link, HostMethodId::game1_link, nullptr},
    {Operation::game2_link, HostMethodId::game2_link, nullptr},
    {Operation::game3_link, HostMethodId::game3_link, nullptr},
    {Operation::game4_link, HostMethodId::game4_link, nullptr},
    {Operation::hideAd, HostMethodId::hideAd, nullptr},
    {Operation::showAd, HostMethodId::showAd, nullptr},
    {Operation::showAdFullScreen, HostMethodId::showFullAd, "Android full screen called"},
    // Its lines carry the host's answer: AdmobHelper::getScale_View writes them.
    {Operation::getScale_View, HostMethodId::getScaleLevel, nullptr},
    {Operation::hint_enable, HostMethodId::setHintEnable, "Android setHintEnable"},
    {Operation::hint_rewarded, HostMethodId::callRewardedVideo, "Android callRewardedVideo"},
    {Operation::Prealod_fullad, HostMethodId::Prealod_fullad, nullptr},
    {Operation::shareApp, HostMethodId::shareApp, nullptr},
    {Operation::rateUs, HostMethodId::rateUs, nullptr},
    {Operation::moreGames, HostMethodId::moreGames, nullptr},
    {Operation::game_desc, HostMethodId::game_desc, nullptr},
    {Operation::playphone_showLederBoard, HostMethodId::playphone_showLederBoard, nullptr},
    {Operation::playphone_submitscore, HostMethodId::playphone_submitscore, nullptr},
    {Operation::exitDialog, HostMethodId::extiDialog, nullptr},
    {Operation::SHOW_CHARTBOOST_FULLSCREEN, HostMethodId::showChartboost_FULLAD,
     "CHARTBOOST FULLAD CALLED"},
    {Operation::SHOW_SHARTBOOST_MOREAPP, HostMethodId::showChartboost_MOREAPP,
     "CHARTBOOST MOREAPP CALLED"},
    // Shares the more-apps method of the host: there is no video method of that name.
    {Operation::SHOW_SHARTBOOST_VIDEO_ADD, HostMethodId::showChartboost_MOREAPP,
     "CHARTBOOST VIDEO_ADD CALLED"},
    {Operation::SHOW_SHARTBOOST_REWARDED_VIDEO, HostMethodId::showChartboost_VIDEOADD,
     "CHARTBOOST REWARDED_VIDEO CALLED"},
    {Operation::SHOW_ADCOLONY_REWARDED_VIDEO, HostMethodId::Adcolony_V4V_Video,
     "ADCOLONY REWARDED_VIDEO CALLED"},
    {Operation::APPNEXT_VIDEO_AD, HostMethodId::APPNEXT_VIDEO_AD, "APPNEXT_VIDEO_AD CALLED"},
    {Operation::AppLovin_FullAd, HostMethodId::AppLovin_FullAd, "AppLovin_FullAd CALLED"},
    {Operation::LeaderBoard, HostMethodId::viewBoard, "LeaderBoard CALLED"},
    {Operation::showVideo, HostMethodId::displayVideoAds, "showVideo"},
    {Operation::viewBoard, HostMethodId::showLeaderBoard, "showLeaderBoard"},
    {Operation::shareTwitter, HostMethodId::shareTwitter, "shareTwitter"},
    {Operation::ShareFb, HostMethodId::shareFb, "ShareFb"},
    {Operation::isSignedIn, HostMethodId::isSignedIn, "isSignedIn"},
    {Operation::signIn, HostMethodId::gameServicesSignIn, "signIn leaderboard"},
    {Operation::signOut, HostMethodId::gameServicesSignOut, "gameServicesSignOut leaderboard"},
    {Operation::submitScore, HostMethodId::Submit_Score, "Submit_Score leaderboard"},
    {Operation::unlockAchievement, HostMethodId::unlockAchievement,
     "unlockAchievement leaderboard"},
    {Operation::incrementAchievement, HostMethodId::incrementAchievement,
     "incrementAchievement leaderboard"},
    {Operation::showAchievements, HostMethodId::showAchievements, "showAchievements leaderboard"},
    {Operation::showLeaderboards, HostMethodId::showLeaderBoard, "showLeaderBoard leaderboard"},
    {Operation::showLeaderboard, HostMethodId::showLeaderboard, "showLeaderboard leaderboard"},
};

constexpr const OperationRow& operation_row(Operation operation) {
    return kOperations[static_cast<std::size_t>(operation)];
}

}  // namespace bridge

#include "windows/browser/loginprofile.h"

#include "engine/data/secretstore.h"
#include "engine/net/browsersettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

#include <unistd.h>

namespace LoginProfile {

namespace {

// The profile with the cookies its store reported; the cookie file is written once per burst of changes
// (a page sets many cookies at once), and at once when asked.
struct Holder
{
    QWebEngineProfile *profile = nullptr;
    BrowserCookieSet cookies;
    QTimer saveTimer;
};

std::unique_ptr<Holder> &holder()
{
    static std::unique_ptr<Holder> instance;
    return instance;
}

void makePrivateFolder(const QString &path)
{
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

QString storageFolder()
{
    return UserConfigFolder() + QStringLiteral("/browser");
}

QWebEngineProfile *profile()
{
    std::unique_ptr<Holder> &held = holder();
    if (held)
        return held->profile;
    if (!QCoreApplication::instance())
        return nullptr;
    held = std::make_unique<Holder>();
    makePrivateFolder(UserConfigFolder());
    makePrivateFolder(storageFolder());

    auto *profile = new QWebEngineProfile(QStringLiteral("login"));
    profile->setPersistentStoragePath(storageFolder());
    profile->setCachePath(storageFolder() + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setHttpUserAgent(WithoutEngineToken(profile->httpUserAgent()));
    held->profile = profile;

    Holder *state = held.get();
    state->saveTimer.setSingleShot(true);
    state->saveTimer.setInterval(0);
    QObject::connect(&state->saveTimer, &QTimer::timeout, [state] { state->cookies.save(); });
    QWebEngineCookieStore *store = profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, [state](const QNetworkCookie &cookie) {
        state->cookies.insert(cookie);
        state->saveTimer.start();
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, [state](const QNetworkCookie &cookie) {
        state->cookies.remove(cookie);
        state->saveTimer.start();
    });
    // The cookies kept from earlier sessions come in as added ones, so the file starts from the store.
    store->loadAllCookies();
    return profile;
}

bool exists()
{
    return holder() != nullptr;
}

void flushCookies()
{
    Holder *state = holder().get();
    if (state && state->saveTimer.isActive()) {
        state->saveTimer.stop();
        state->cookies.save();
    }
}

void release()
{
    std::unique_ptr<Holder> &held = holder();
    if (!held)
        return;
    flushCookies();
    // The pages of closed windows go first: a profile must outlive its pages.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete held->profile;
    held.reset();
}

} // namespace LoginProfile

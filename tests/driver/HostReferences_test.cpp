// The references the host takes and gives back from its own threads, outside the driver's lock,
// on objects the driver holds too (item and table descriptions, the driver object, its SQL-command
// interface, the driver's error object): counts raised and lowered by many threads at once come
// back to where they were, and of two releases on two threads that leave an object unheld, exactly
// one deletes it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "native/driver/NAError.h"
#include "native/model/NADataSourceDescription.h"
#include "native/model/NAItemDescription.h"
#include "pgsql/NADriverSQL.h"
#include "pgsql/PSQLDriver.h"
#include "tests/host/TestSupport.h"

namespace {

constexpr int THREADS = 8;
constexpr int ROUNDS = 20000;

// THREADS threads each run fnRound(thread) ROUNDS times, all at once.
void RaceRounds(const std::function<void(int)>& fnRound) {
    std::atomic<int> nReady{0};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < THREADS; t++)
        aThreads.emplace_back([&, t] {
            nReady++;
            while (nReady.load() < THREADS) std::this_thread::yield();
            for (int n = 0; n < ROUNDS; n++) fnRound(t);
        });
    for (std::thread& cl : aThreads) cl.join();
}

// An object both hold, made with one reference of each: the host's threads take and give back
// theirs (even threads) while the driver does the same with its own (odd threads); both counts end
// where they started, and the object goes with the last two releases.
template <class T>
void RaceBothCounts(T* pcl) {
    pcl->AddRef();
    pcl->ExternalAddRef();
    RaceRounds([pcl](int t) {
        if (t % 2 == 0) {
            pcl->ExternalAddRef();
            pcl->nExternalRelease();
        } else {
            pcl->AddRef();
            pcl->nRelease();
        }
    });
    EXPECT_EQ(pcl->nGetRef(), 1u);
    EXPECT_EQ(pcl->nGetExternalRef(), 1u);
    pcl->nExternalRelease();
    pcl->nRelease();
}

TEST(HostReferencesTest, CountsChangedByManyThreadsComeBackWhereTheyWere) {
    KXInstallStandInHost();
    RaceBothCounts(new CNAItemDescription);
    RaceBothCounts(new CNADataSourceDescription(nullptr, nullptr));

    // The error object: every table and description of the driver holds and gives back the
    // driver's, some of them from the host's threads.
    auto* pclError = new CNAError;
    pclError->AddRef();
    RaceRounds([pclError](int) {
        pclError->AddRef();
        pclError->nRelease();
    });
    EXPECT_EQ(pclError->nGetRef(), 1u);
    pclError->nRelease();

    auto* pclDriver = new CPSQLDriver;
    pclDriver->ExternalAddRef();
    pclDriver->AllocError();
    CNADriverSQL* pclSQL = pclDriver->pclGetDriverSQL();
    ASSERT_NE(pclSQL, nullptr);
    pclSQL->ExternalAddRef();
    RaceRounds([pclDriver, pclSQL](int t) {
        if (t % 2 == 0) {
            pclDriver->ExternalAddRef();
            pclDriver->nExternalRelease();
        } else {
            pclSQL->ExternalAddRef();
            pclSQL->nExternalRelease();
        }
    });
    EXPECT_EQ(pclDriver->nGetExternalRef(), 1u);
    EXPECT_EQ(pclSQL->nGetExternalRef(), 1u);
    EXPECT_EQ(pclSQL->nGetRef(), 1u);
    pclDriver->nExternalRelease();
    pclSQL->nExternalRelease();
}

// Descriptions that count their deletions.
std::atomic<int> g_nDeleted{0};
class CCountedItem final : public CNAItemDescription {
public:
    ~CCountedItem() override { g_nDeleted++; }
};
class CCountedTable final : public CNADataSourceDescription {
public:
    CCountedTable() : CNADataSourceDescription(nullptr, nullptr) {}
    ~CCountedTable() override { g_nDeleted++; }
};

// The driver gives back its last reference on one thread while the host gives back its own on
// another: one of the two releases, never both and never neither, deletes the object.
TEST(HostReferencesTest, OfTwoLastReleasesOnTwoThreadsExactlyOneDeletes) {
    KXInstallStandInHost();
    constexpr int OBJECTS = 3000;
    struct stObject {
        std::function<void()> fnDriverRelease, fnHostRelease;
    };
    std::vector<stObject> aObjects;
    for (int n = 0; n < OBJECTS; n++) {
        if (n % 2 == 0) {
            auto* pcl = new CCountedItem;
            pcl->AddRef();
            pcl->ExternalAddRef();
            aObjects.push_back({[pcl] { pcl->nRelease(); }, [pcl] { pcl->nExternalRelease(); }});
        } else {
            auto* pcl = new CCountedTable;
            pcl->AddRef();
            pcl->ExternalAddRef();
            aObjects.push_back({[pcl] { pcl->nRelease(); }, [pcl] { pcl->nExternalRelease(); }});
        }
    }
    g_nDeleted = 0;
    // The two threads meet before each object and release it at the same moment.
    std::atomic<int> anArrived[2] = {0, 0};
    auto Releaser = [&](int nSide) {
        for (int n = 0; n < OBJECTS; n++) {
            anArrived[nSide].store(n + 1);
            while (anArrived[1 - nSide].load() < n + 1) {
            }
            (nSide == 0 ? aObjects[n].fnDriverRelease : aObjects[n].fnHostRelease)();
        }
    };
    std::thread clDriverSide(Releaser, 0), clHostSide(Releaser, 1);
    clDriverSide.join();
    clHostSide.join();
    EXPECT_EQ(g_nDeleted.load(), OBJECTS);
}

}  // namespace

// Archives damaged at random, run through the whole installation: a fixed number of seeded mutations
// (bytes changed, header fields set to the values that trip readers, the file cut, bytes inserted or
// removed) of a few archives made by Info-ZIP zip, and every cut of a small archive. Each must end
// in success or a clean failure: no sanitizer report, nothing written outside the program
// directory, no temporary file left in it, and a success only with files whose contents are those
// the archive was made from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/VQBIN.h"
#include "installer/DataExtractor.h"
#include "installer/KXWinZip.h"
#include "tests/installer/InstallerFixture.h"

namespace {

// xorshift64*: the same mutations on every run.
class CAlea {
public:
    explicit CAlea(uint64_t q) : m_q(q) {}
    uint64_t q() {
        m_q ^= m_q >> 12, m_q ^= m_q << 25, m_q ^= m_q >> 27;
        return m_q * 2685821657736338717ull;
    }
    size_t n(size_t nBorne) { return nBorne == 0 ? 0 : static_cast<size_t>(q() % nBorne); }

private:
    uint64_t m_q;
};

class ZipMutationTest : public CInstallerTest {
protected:
    void SetUp() override {
        CInstallerTest::SetUp();
        m_sBoite = sPath("box");
        m_sProg = m_sBoite + "/prog";
    }

    // An archive, and the contents of its files, sorted.
    struct Graine {
        std::string sArchive;
        std::vector<std::string> aContenus;
    };

    // Zips the files and notes their contents as those an archive may give.
    Graine stZippe(const std::string& sArchive, const Fichiers& aFichiers, const std::string& sOptions) {
        MakeArchive(sArchive, aFichiers, sOptions);
        Graine st{sReadFile(sPath(sArchive)), {}};
        for (const auto& [sNom, sContenu] : aFichiers) {
            m_setContenus.insert(sContenu);
            st.aContenus.push_back(sContenu);
        }
        std::sort(st.aContenus.begin(), st.aContenus.end());
        return st;
    }

    // The archives mutated: deflated with sub-directories and an empty file, stored, with Zip64
    // records and blocks, and one written from a pipe (data descriptors).
    std::vector<Graine> aGraines() {
        const Fichiers aFichiers = {{"a.txt", "hello, world\n"},
                                    {"empty", ""},
                                    {"sub/b.bin", sMotif(3000)},
                                    {"sub/deeper/c.txt", std::string(200, 'c')}};
        std::vector<Graine> a;
        a.push_back(stZippe("deflated.zip", aFichiers, "-9"));
        a.push_back(stZippe("stored.zip", aFichiers, "-0"));
        a.push_back(stZippe("zip64.zip", aFichiers, "-fz"));
        EXPECT_EQ(
            0, system(("cd '" + sPath("src") + "' && cat sub/b.bin | zip -q '" + sPath("pipe.zip") + "' -").c_str()));
        a.push_back({sReadFile(sPath("pipe.zip")), {sMotif(3000)}});
        return a;
    }

    // Installs the archive held in s into box/prog and checks what it left; the call's result. A
    // success must leave the files the archive was made from (their contents in aAttendus, sorted).
    bool bVerifie(const std::string& s, const std::string& sTrace, const std::vector<std::string>& aAttendus) {
        std::error_code ec;
        std::filesystem::remove_all(m_sBoite, ec);
        EXPECT_EQ(0, mkdir(m_sBoite.c_str(), 0755));
        const std::string sArchive = sPath("m.zip");
        EXPECT_TRUE(WriteFile(sArchive, s));
        testing::internal::CaptureStderr();
        bool bOk;
        {
            CDataExtractor clExtracteur(0);
            bOk = clExtracteur.bInitChemin(wsDe(sArchive).c_str()) &&
                  clExtracteur.bInstall(wsDe(m_sProg).c_str(), 0755, getuid(), getgid(), 0644, getuid(), getgid());
        }
        const std::string sErreur = testing::internal::GetCapturedStderr();
        // A failure always says something; a success says nothing.
        EXPECT_EQ(bOk, sErreur.empty()) << sTrace << "\n" << sErreur;

        std::vector<std::string> aInstalles;
        for (const std::string& sChemin : aListe(m_sBoite)) {
            EXPECT_EQ(0u, sChemin.rfind("prog/", 0)) << sTrace << ": " << sChemin;
            EXPECT_EQ(std::string::npos, sChemin.find(".pginst")) << sTrace << ": " << sChemin;
            const std::string sComplet = m_sBoite + "/" + sChemin;
            struct stat st {};
            if (lstat(sComplet.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            aInstalles.push_back(sReadFile(sComplet));
        }
        // A zero-length entry whose attribute marks a directory is made as one: empty files are not
        // counted.
        std::erase(aInstalles, std::string());
        std::vector<std::string> aNonVides(aAttendus);
        std::erase(aNonVides, std::string());
        std::sort(aInstalles.begin(), aInstalles.end());
        if (bOk) {
            EXPECT_TRUE(aInstalles == aNonVides) << sTrace;
        }

        // The facade's other road: every entry into memory.
        CKXWinZip clZip;
        if (clZip.eOuvreArchive(wsDe(sArchive).c_str(), 0, 0) == eKXzipOk) {
            for (long i = 0; i < static_cast<long>(clZip.dwNombreFichier()); i++) {
                CVQBIN clBuffer;
                if (clZip.eExtraitFichier(clZip.pszNomFichier(i), &clBuffer, 0, nullptr, 0) == eKXzipOk &&
                    clBuffer.nGetTaille() > 0) {
                    EXPECT_TRUE(m_setContenus.count(std::string(reinterpret_cast<const char*>(clBuffer.pbyGetBuffer()),
                                                                static_cast<size_t>(clBuffer.nGetTaille()))) == 1)
                        << sTrace << ": " << i;
                }
            }
        }
        return bOk;
    }

    static std::string sMotif(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) s += static_cast<char>((i * 7 + i / 13) & 0xFF);
        return s;
    }

    std::string m_sBoite;
    std::string m_sProg;
    std::set<std::string> m_setContenus;
};

// Offsets of the fields worth setting in each record, after its signature.
struct Champs {
    const char* pszSignature;
    std::vector<std::pair<size_t, size_t>> aChamps;  // offset, width
};
const Champs s_aChamps[] = {
    {"PK\x03\x04", {{4, 2}, {6, 2}, {8, 2}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}}},
    {"PK\x01\x02",
     {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {16, 4}, {20, 4}, {24, 4}, {28, 2}, {30, 2}, {32, 2}, {38, 4}, {42, 4}}},
    {"PK\x05\x06", {{8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 2}}},
    {"PK\x06\x06", {{4, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}}},
    {"PK\x06\x07", {{8, 8}}},
};

// The number of mutations run; KX_ZIP_MUTATIONS runs more (or fewer) when a change calls for it.
int nMutations() {
    const char* psz = getenv("KX_ZIP_MUTATIONS");
    return psz != nullptr ? atoi(psz) : 300;
}

std::string sMute(std::string s, CAlea& clAlea) {
    const int nMutations = 1 + static_cast<int>(clAlea.n(3));
    for (int k = 0; k < nMutations && !s.empty(); k++) {
        switch (clAlea.n(6)) {
            case 0:  // a few bytes anywhere
                for (size_t i = 1 + clAlea.n(4); i > 0; i--) s[clAlea.n(s.size())] = static_cast<char>(clAlea.q());
                break;
            case 1:
            case 2: {  // a header field set to a value that trips readers
                const Champs& c = s_aChamps[clAlea.n(std::size(s_aChamps))];
                std::vector<size_t> aPositions;
                for (size_t n = s.find(c.pszSignature, 0, 4); n != std::string::npos;
                     n = s.find(c.pszSignature, n + 1, 4))
                    aPositions.push_back(n);
                if (aPositions.empty()) break;
                const size_t nRecord = aPositions[clAlea.n(aPositions.size())];
                const auto [nOffset, nLargeur] = c.aChamps[clAlea.n(c.aChamps.size())];
                if (nRecord + nOffset + nLargeur > s.size()) break;
                uint64_t qAvant = 0;
                for (size_t i = 0; i < nLargeur; i++) qAvant |= uint64_t(uint8_t(s[nRecord + nOffset + i])) << (8 * i);
                const uint64_t aValeurs[] = {0,          1,          0xFF,           0xFFFF,         0xFFFFFFFFull,
                                             0x7FFFFFFF, 0x80000000, qAvant + 1,     qAvant - 1,     s.size(),
                                             ~0ull,      qAvant * 2, qAvant + 0x100, qAvant - 0x100, 0x10000};
                const uint64_t q = aValeurs[clAlea.n(std::size(aValeurs))];
                for (size_t i = 0; i < nLargeur; i++) s[nRecord + nOffset + i] = static_cast<char>(q >> (8 * i));
                break;
            }
            case 3:  // cut
                s.resize(clAlea.n(s.size()));
                break;
            case 4: {  // bytes removed or inserted
                const size_t n = clAlea.n(s.size());
                if (clAlea.n(2) == 0)
                    s.erase(n, 1 + clAlea.n(16));
                else
                    s.insert(n, std::string(1 + clAlea.n(16), static_cast<char>(clAlea.q())));
                break;
            }
            default: {  // a piece of the archive copied over another place
                const size_t nDe = clAlea.n(s.size()), nVers = clAlea.n(s.size());
                const size_t n = std::min({1 + clAlea.n(64), s.size() - nDe, s.size() - nVers});
                s.replace(nVers, n, s.substr(nDe, n));
                break;
            }
        }
    }
    return s;
}

TEST_F(ZipMutationTest, SeededMutationsEndInSuccessOrACleanFailure) {
    const std::vector<Graine> aArchives = aGraines();
    ASSERT_EQ(4u, aArchives.size());
    // The archives themselves install.
    for (size_t i = 0; i < aArchives.size(); i++)
        EXPECT_TRUE(bVerifie(aArchives[i].sArchive, "seed " + std::to_string(i), aArchives[i].aContenus));
    CAlea clAlea(0x5EEDC0DEull);
    int nSucces = 0;
    for (int n = 0; n < nMutations(); n++) {
        const size_t nGraine = clAlea.n(aArchives.size());
        const std::string s = sMute(aArchives[nGraine].sArchive, clAlea);
        if (bVerifie(s, "mutation " + std::to_string(n) + " of seed " + std::to_string(nGraine),
                     aArchives[nGraine].aContenus))
            nSucces++;
        if (HasFailure()) break;
    }
    // Some mutations miss everything that matters (the archive comment, a file's time).
    EXPECT_GT(nSucces, 0);
}

TEST_F(ZipMutationTest, EveryCutOfASmallArchiveFails) {
    const Graine st = stZippe("small.zip", {{"a.txt", "hello"}, {"sub/b.txt", "world, world, world"}}, "");
    ASSERT_TRUE(bVerifie(st.sArchive, "whole", st.aContenus));
    for (size_t n = 0; n < st.sArchive.size(); n++) {
        EXPECT_FALSE(bVerifie(st.sArchive.substr(0, n), "cut at " + std::to_string(n), st.aContenus));
        if (HasFailure()) break;
    }
}

}  // namespace

// Thousands of randomly damaged images, loaded with CRC checking off and run:
// each is refused or runs to an end (stopped, quit, or paused and then
// stopped), and nothing reads or writes outside the image; the sanitizer
// build runs this too. QORVANE_FUZZ_ROUNDS sets the number of images (3000
// by default); the engines report to their host only, so the test is quiet.
#include "zel_codes.h"
#include "TempFolder.h"
#include "ZelAssembler.h"
#include "ZelTestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

namespace {

// A program that touches every kind of operand: loops and branches,
// subroutine and procedure calls, a trap, arrays of both kinds, strings,
// references, session variables and keyword argument counts (STRCAT, and
// INSET, whose count word the virtual machine checks before the keyword).
void BuildWorkout(ZelAssembler& a) {
    const int32_t i = a.Integer(12), sum = a.Integer(0), sumRef = a.Integer(sum);
    const int32_t grid = a.Array(4, {1, 10}), names = a.Array(260, {1, 3, 1, 2});
    const int32_t text = a.String("abc"), joined = a.String(""), key = a.String("K");
    const int32_t target = a.Integer(0);
    auto top = a.NewLabel(), done = a.NewLabel(), sub = a.NewLabel(), proc = a.NewLabel();
    auto trap = a.NewLabel(), clear = a.NewLabel(), jumped = a.NewLabel();

    a.Line(1, 1).Jump(OP_iPUSHi, trap).Int(-1).Int(2).Op(OP_CHECK);
    a.Bind(top).Line(1, 2).Op(OP_iPUSHd, {i}).Branch(OP_BIFZi, done);
    a.Op(OP_iPUSHd, {i}).Int(10).Op(OP_iMOD).Int(1).Op(OP_iADD).Op(OP_aiPUSHd, {grid});
    a.Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPUSHd, {i}).Int(10).Op(OP_iMOD).Int(1).Op(OP_iADD);
    a.Op(OP_aiPOPd, {grid});
    a.Jump(OP_JSRi, sub).Jump(OP_JPROCi, proc);
    a.Op(OP_sPUSHd, {text}).Int(1).Op(OP_iPUSHd, {i}).Int(3).Op(OP_iMOD).Op(OP_asPOPd, {names});
    a.Int(1).Int(2).Op(OP_asPUSHd, {names}).Op(OP_sPOPd, {joined});
    a.Op(OP_sPUSHd, {joined}).Op(OP_sPUSHd, {key}).Op(OP_dsPOP);
    a.Op(OP_sPUSHd, {key}).Op(OP_dsPUSH).Int(2).Op(OP_iPUSHd, {i}).Int(0).Int(2).Int(4).Op(OP_STRCAT);
    a.Op(OP_sADD).Op(OP_sPOPd, {joined});
    a.Int(5).Int(3).Op(OP_iPUSHd, {i}).Int(0).Int(4).Op(OP_INSET).Op(OP_POP);
    a.Int(7).Int(0).Op(OP_iDIV).Op(OP_POP);  // enters the trap
    a.Op(OP_JMPd, {target});
    a.Bind(jumped).Op(OP_iDECd, {i}).Branch(OP_BRAi, top);
    a.Bind(done).Op(OP_iPUSHd, {sum}).Int(1).Op(OP_QUIT);
    a.Bind(sub).Op(OP_iINCd, {sum}).Op(OP_sPUSHd, {text}).Op(OP_sPUSHVALd, {text}).Op(OP_sLT).Op(OP_POP);
    a.Op(OP_RTS);
    a.Bind(proc).Op(OP_iPUSHid, {sumRef}).Int(3).Op(OP_iMUL).Op(OP_iPOPid, {sumRef}).Op(OP_RTS);
    a.Bind(trap).Branch(OP_BIFNEi, clear).Bind(clear).Op(OP_RETTRAP);
    a.Op(OP_EOF);
    platform::WriteInt32LE(a.DataAt(target), a.OffsetOf(jumped));
    a.AddLabel("TOP", top);
    a.AddVariable("GRID", 'I', grid, 1);
    a.AddVariable("I", 'i', i, 1);
    a.AddVariable("NAMES", 'S', names, 1);
}

// Pauses a run that goes on for longer than its budget: a damaged image may
// well loop for ever, which is a program like any other. The host is paused
// under the lock that disarming takes, so it is never touched once disarmed.
class Watchdog {
public:
    Watchdog() : thread_([this] { Watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }
    void Arm(ZEL* host, int32_t budgetMs) {
        {
            std::lock_guard guard(lock_);
            host_ = host;
            deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        }
        changed_.notify_one();
    }
    void Disarm() {
        std::lock_guard guard(lock_);
        host_ = nullptr;
    }

private:
    void Watch() {
        std::unique_lock lock(lock_);
        while (!done_) {
            if (host_ == nullptr) {
                changed_.wait(lock);
            } else if (std::chrono::steady_clock::now() >= deadline_) {
                host_->Pause();
                host_ = nullptr;
            } else {
                changed_.wait_until(lock, deadline_);
            }
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    ZEL* host_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    bool done_ = false;
    std::thread thread_;
};

TEST(ZELrtengFuzz, DamagedImagesEndInAnErrorNeverACrash) {
    TempFolder folder;
    const std::string path = folder / "damaged.zel";
    ZelAssembler program;
    BuildWorkout(program);
    memblock pristine;
    program.Build(pristine);
    const std::vector<unsigned char> good(pristine.data(), pristine.data() + pristine.size());
    const int32_t codeStart = platform::ReadInt32LE(&good[32]);
    const int32_t dataStart = platform::ReadInt32LE(&good[36]);

    // A host per image: a value stack once near full reports every push for
    // good, and one damaged run must not slow down all later ones.
    auto newHost = [] {
        auto host = std::make_unique<ZelTestHost>();
        host->VerifyCrc = false;
        host->goOnAfterErrors = true;
        return host;
    };
    {
        auto host = newHost();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                     std::streamsize(good.size()));
        ASSERT_TRUE(host->Load(path.c_str()));
        host->Run(1);
        ASSERT_TRUE(host->QuitRequested) << "the pristine workout runs to its end";
        ASSERT_GE(host->runtimeErrors.size(), 12u) << "a trapped error in every round of the loop";
        ASSERT_FALSE(host->ScriptLoaded);
    }

    std::mt19937 random(20261217);
    auto pick = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    Watchdog watchdog;
    int refused = 0, failed = 0;
    const char* setting = std::getenv("QORVANE_FUZZ_ROUNDS");
    const int Rounds = setting != nullptr && std::atoi(setting) > 0 ? std::atoi(setting) : 3000;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<unsigned char> bytes = good;
        const int damages = pick(1, 4);
        for (int d = 0; d < damages; ++d) {
            switch (pick(0, 3)) {
            case 0:  // any byte
                bytes[size_t(pick(0, int32_t(bytes.size()) - 1))] = uint8_t(pick(0, 255));
                break;
            case 1: {  // a code word becomes another opcode (not a delay: waits take their time)
                int32_t opcode;
                do opcode = pick(0, 511);
                while (opcode == OP_SLEEP || opcode == OP_SLEEP5 || opcode == OP_SLEEP1000 ||
                       opcode == OP_SLEEP60000);
                platform::WriteInt32LE(&bytes[size_t(codeStart + 4 * pick(0, (dataStart - codeStart) / 4 - 1))],
                                       opcode);
                break;
            }
            case 2:  // a code word becomes a wild operand
                platform::WriteInt32LE(&bytes[size_t(codeStart + 4 * pick(0, (dataStart - codeStart) / 4 - 1))],
                                       int32_t(random()));
                break;
            default:  // a data word becomes a wild length, bound or offset
                platform::WriteInt32LE(&bytes[size_t(dataStart + 4 * pick(0, (int32_t(bytes.size()) - 2 - dataStart) / 4 - 1))],
                                       pick(0, 1) ? int32_t(random()) : pick(-300, 300));
                break;
            }
        }
        // Damage keeps the size: the file is overwritten in place, which is
        // much faster than truncating it every round.
        std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        auto host = newHost();
        if (!host->Load(path.c_str())) {
            ++refused;
            continue;
        }
        watchdog.Arm(host.get(), 20);
        host->Run(1);
        watchdog.Disarm();
        if (host->ScriptLoaded) {
            EXPECT_TRUE(host->Stop());
        }
        ASSERT_EQ(host->Vm().state.image, nullptr) << "round " << round;
        ASSERT_EQ(host->Vm().IncludeDepth(), 0);
        if (host->LastError != 0 && host->LastError != ZELerror::DivideByZero) ++failed;
    }
    EXPECT_GT(refused + failed, Rounds / 4) << "the damage reaches the checks";
}

}  // namespace

// The mailbox between the trapped processes and the card's server: a client that died
// holding the lock, with its request posted, wedges neither the server nor the next client.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <new>
#include <thread>
#include <vector>

#include "instrument/sim/bench_config.h"
#include "instrument/sim/sim_time.h"
#include "instrument/sim/simulated_instrument.h"
#include "trapped-card/card_client.h"
#include "trapped-card/card_server.h"

namespace {

using namespace trapped_card;

// Answers each read with the low byte of its port, inverted, and keeps what it was asked.
class AnsweringPorts : public PortIo {
 public:
  std::uint8_t read_port(std::uint16_t port) override {
    reads.push_back(port);
    return static_cast<std::uint8_t>(~port);
  }
  void write_port(std::uint16_t port, std::uint8_t) override { writes.push_back(port); }
  void mask_interrupts() override {}
  void unmask_interrupts() override {}
  std::vector<std::uint16_t> reads, writes;
};

void never_gone(const Mailbox&) {}

TEST(CardMailbox, AClientKilledInMidAccessWedgesNobody) {
  void* page =
      mmap(nullptr, sizeof(Mailbox), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* mailbox = new (page) Mailbox;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&mailbox->lock, &attributes);

  // A client that takes the lock, posts a read of 0x301 and dies before its answer.
  const pid_t dying = fork();
  if (dying == 0) {
    pthread_mutex_lock(&mailbox->lock);
    mailbox->kind = AccessKind::read;
    mailbox->port = 0x301;
    mailbox->request.store(1);
    _exit(0);
  }
  ASSERT_EQ(waitpid(dying, nullptr, 0), dying);

  // The program the server serves: it lives until the test ends it.
  const pid_t program = fork();
  if (program == 0) {
    pause();
    _exit(0);
  }
  int no_log[2];
  ASSERT_EQ(pipe2(no_log, O_NONBLOCK), 0);
  SimTime time;
  SimulatedInstrument instrument(time, default_bench(), 1);
  ScreenOperator screen_operator(instrument);
  AnsweringPorts ports;
  ServedProgram served;
  std::thread server(
      [&] { served = serve_card(*mailbox, ports, screen_operator, no_log[0], program); });

  EXPECT_EQ(exchange(*mailbox, AccessKind::read, 0x300, 0, never_gone), 0xFF);
  exchange(*mailbox, AccessKind::write, 0x302, 9, never_gone);
  EXPECT_EQ(exchange(*mailbox, AccessKind::read, 0x61, 0, never_gone), 0x9E);

  kill(program, SIGTERM);
  server.join();
  EXPECT_EQ(ports.reads, (std::vector<std::uint16_t>{0x301, 0x300, 0x61}));
  EXPECT_EQ(ports.writes, (std::vector<std::uint16_t>{0x302}));
  EXPECT_EQ(served.accesses, 4u);
  EXPECT_TRUE(WIFSIGNALED(served.wait_status));
  close(no_log[0]);
  close(no_log[1]);
  munmap(page, sizeof(Mailbox));
}

}  // namespace

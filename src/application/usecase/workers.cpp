// The two workers: one loop each around their cycle (outgoing.cpp,
// polling.cpp), paced by the pause they were given.
#include "application/usecase/application_usecase.h"

namespace vesk::application {

void applicationUsecase::Work(void (applicationUsecase::*cycle)()) {
  while (p_.pause->Wait()) (this->*cycle)();
}

void applicationUsecase::OutgoingApplicationWorker() { Work(&applicationUsecase::OutgoingCycle); }

void applicationUsecase::AcceptedApplicationWorker() { Work(&applicationUsecase::AcceptedCycle); }

}  // namespace vesk::application

#include "views/UserIRScanner.h"

#include "processor/GravlokAudioProcessor.h"

UserIRScanner::UserIRScanner (GravlokAudioProcessor& p) : processor (p) {}
UserIRScanner::~UserIRScanner() = default;
bool UserIRScanner::start (UserIRScan::Job) { return false; }
void UserIRScanner::cancel() {}

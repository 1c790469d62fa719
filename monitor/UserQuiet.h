// Whether the user can take a notice now, as the shell tells it
// (SHQueryUserNotificationState): busy, presenting, running a full-screen program, in
// quiet time or away, a notice waits. The query sits behind a seam: Wine always answers
// that notices are accepted, so tests put their own answer in its place.
#pragma once

// The shell's state (QUNS_*), or 0 when it cannot be asked. PWT_NOTIFICATION_STATE_FILE
// in the environment names a file whose first number is taken instead, read at every
// call, so a test can change the state while a program runs.
int UserNotificationState();
// Tests: the query to use instead (null: the one above).
using NotificationStateQuery = int (*)();
void SetNotificationStateQuery(NotificationStateQuery query);

// Whether notices wait in this state. An unknown state or a failed query does not hold
// them: a notice lost for good is worse than one at the wrong moment.
bool IsUserQuiet(int state);
const char* NotificationStateName(int state);

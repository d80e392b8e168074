#pragma once
// The store commands: they read or change the persisted state and run on the thread that
// delivers commands. Each answers through msg.reply before it returns.

#include "app/command.h"

namespace qm {

void history_command(CommandMessage& msg, Store& store);
void forget_production_command(CommandMessage& msg, Store& store);
void output_root_command(CommandMessage& msg, Store& store);
void set_output_root_command(CommandMessage& msg, Store& store);
void settings_command(CommandMessage& msg, Store& store);
void set_settings_command(CommandMessage& msg, Store& store);
void track_command(CommandMessage& msg, Store& store);
void rating_offer_command(CommandMessage& msg, Store& store);
void rate_app_command(CommandMessage& msg, Store& store);

}  // namespace qm

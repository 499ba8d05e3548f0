#pragma once

#include <vector>

#include "gameplay/messages.h"
#include "net/tagged_text.h"
#include "platform/bits.h"

// The bit coding of the gameplay traffic: the body of the session layer's
// message kinds 1 (GameMessage) and 0 (ClientCommand). A message is exactly its
// fields in order, with no alignment, padding or length of its own.
namespace kr::gameplay {

// Appends one message. Tagged texts go through the connection's send table:
// the bytes the first time, the table index afterwards.
void encode_server_message(platform::BitWriter& writer, net::TextTable& send_table,
                           const GameMessage& message);
// Reads one message, or the first error met (nothing partial comes back; table
// entries added before the error stay). The reader is not required to be empty
// afterwards: what follows belongs to the session layer.
platform::WireResult<GameMessage> decode_server_message(platform::BitReader& reader,
                                                        net::TextTable& receive_table);

// Commands carry plain texts only and use no table.
void encode_client_command(platform::BitWriter& writer, const ClientCommand& command);
platform::WireResult<ClientCommand> decode_client_command(platform::BitReader& reader);

void write_message_text(platform::BitWriter& writer, net::TextTable& send_table,
                        const MessageText& text);
platform::WireResult<MessageText> read_message_text(platform::BitReader& reader,
                                                    net::TextTable& receive_table);
void write_message_text_list(platform::BitWriter& writer, net::TextTable& send_table,
                             const std::vector<MessageText>& texts);
platform::WireResult<std::vector<MessageText>> read_message_text_list(
    platform::BitReader& reader, net::TextTable& receive_table);

}  // namespace kr::gameplay

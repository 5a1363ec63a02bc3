// Multiplayer: host or join one network session at a time, number its players locally,
// and exchange typed messages (integers, floats, strings, memory blocks, and images,
// bitmaps, sounds and meshes carried as memory blocks).
//
// Connections: one, "TCP/IP (UDP)": sessions run over UDP on IPv4. A host answers
// discovery queries on the discovery port (29016 unless SetNetDiscoveryPort says
// otherwise) and plays on a port of its own (any free one unless SetNetGamePort says
// otherwise), which the answers announce. SetNetConnection's address ("host" or
// "host:port") makes listings ask that machine only; without one they broadcast on the
// local network (or to SetNetBroadcastAddress's address).
//
// Players: the host gives every player an id (its own first player is 1); programs see
// them as local numbers 1 to 255, given in the order the program first meets each id and
// reusing the lowest free number. Player 0 in the send commands means everyone else.
//
// Sessions made with three arguments or type 1 survive their host: the player that joined
// first becomes host (NetGameNowHosting returns 1 there once). Type 2 is client-server:
// when its host goes, every member's NetGameLost returns 1 and the session ends. Other
// types end for everyone when the host goes.
//
// Received messages and events wait in a queue filled by the session's own network
// thread, so connections stay alive while the program draws. GetNetMessage and the four
// event queries take from it; each event query sees one event per call.
//
// Errors: 8507 maximum players outside 2 to 255, 8508 empty player name, 8509 empty game
// name, 8510 connection outside 1 to 64, 8511 session outside 1 to 256, 8512 player outside
// 1 to 255, 8503 a setting out of range; the object errors of the memory-block, image,
// bitmap, sound and mesh modules for the send and receive commands. Failures of the
// network itself (no session, a join refused, a full session) are warnings: the command
// simply has no effect.
#pragma once

namespace vexlor {

void ListNetConnections();  // result list: one text per connection
void SetNetConnection(int connection);
void SetNetConnection(int connection, const char* address);
// Result list: "name (players/maximum)" per session, values players and maximum.
void ListNetSessions();

void CreateNetGame(const char* game, const char* player, int maxPlayers);  // migrating host
void CreateNetGame(const char* game, const char* player, int maxPlayers, int type);
void JoinNetGame(int session, const char* player);  // sessions count from 1
// Joins the first session found, else creates one; the local number of this machine's
// player (0 when neither worked).
int DefaultNetGame(const char* game, const char* player, int maxPlayers, int type);
void FreeNetGame();
int NetGameExists();  // 1 while in a session

// Result list: each player's name; values local number, id, 1 for this machine's player,
// 1 for the host's first player (id 1).
void ListNetPlayers();
int CreateNetPlayer(const char* name);  // another player on this machine: its local number
void FreeNetPlayer(int player);

// Integers, floats and strings always go guaranteed (in order, never lost); the other
// types are guaranteed when guaranteed is 1 (the default for memory blocks).
void SendNetMessageInteger(int player, int value);
void SendNetMessageFloat(int player, float value);
void SendNetMessageString(int player, const char* text);
void SendNetMessageMemoryBlock(int player, int memblock);
void SendNetMessageMemoryBlock(int player, int memblock, int guaranteed);
void SendNetMessageImage(int player, int image, int guaranteed);
void SendNetMessageBitmap(int player, int bitmap, int guaranteed);
void SendNetMessageSound(int player, int sound, int guaranteed);
void SendNetMessageMesh(int player, int mesh, int guaranteed);

// Takes the next message (NetMessageExists 0 when there is none).
void GetNetMessage();
int NetMessageExists();
int NetMessageType();  // 1 integer, 2 float, 3 string, 4 memory block, 5 image, 6 bitmap,
                       // 7 sound, 8 mesh
int NetMessagePlayerFrom();
int NetMessagePlayerTo();
int NetMessageInteger();
float NetMessageFloat();
// The text once; a second call returns "". Returned strings follow the engine's rule.
char* NetMessageString(char* oldString);
void NetMessageMemoryBlock(int memblock);
void NetMessageImage(int image);
void NetMessageBitmap(int bitmap);
void NetMessageSound(int sound);
void NetMessageMesh(int mesh);

// Pending events, each cleared when read.
int NetGameLost();
int NetPlayerCreated();    // local number of a player that arrived, else 0
int NetPlayerDestroyed();  // local number of a player that left, else 0
int NetGameNowHosting();

// Settings, used by the next session that is listed, created or joined.
void SetNetDiscoveryPort(int port);  // 0 to 65535; a host given 0 takes any free port
void SetNetGamePort(int port);       // 0 to 65535; 0: any free port
// Where listings without an address send their query ("" : every network and loopback).
void SetNetBroadcastAddress(const char* address);
void SetNetDiscoveryTime(int milliseconds);  // how long a listing waits (default 1000)
// A machine silent this long is taken as gone (default 10000); joining waits as long.
void SetNetTimeout(int milliseconds);
// Largest message (default 64 MiB), bytes one peer may have waiting for the program
// (default 256 MiB), longest name (at most 255), most players a host allows (2 to 255).
void SetNetLimits(int maxMessageBytes, int maxQueuedBytes, int maxNameLength, int maxPlayers);
int NetDiscoveryPort();  // the hosted session's ports, 0 when not hosting
int NetGamePort();

}  // namespace vexlor

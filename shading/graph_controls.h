// The shader control panel's controls shown from the graph they are bound to. (Only the buttons so far, from
// the value each node holds; deriving the values through the network comes with the graph evaluation.)
#pragma once

struct graph;

// Every control bound to a node of the graph shows the node's value; the result is the caller's to pass on.
int graph_refresh_controls(graph* g);

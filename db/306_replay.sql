-- Taking a posting back: the document's events leave the history at once, and with them the
-- stock rows' quantities; the later events are booked again by the queue StoreReplay in steps of
-- a bounded number of events, each under one stock row's lock, so a take-back of an early
-- document holds the goods it touches for milliseconds whatever their history.

-- The line a transfer line is paired with: the transfer-in line made from a transfer-out line,
-- or the other way. The transfer-in document carries the sender's number in Original_No and the
-- lines in the same order.
create or replace function udf_TransferPairedLine(p_LineID varchar)
returns varchar
language sql
stable
as $$
    with l as (select d.OperateDtl_ID, h.OperateMst_ID, h.Code_Type, h.Operate_No, h.Department_ID,
                      h.Original_No, h.TransferDept_ID
                 from OperateDtl d join OperateMst h on h.OperateMst_ID = d.OperateMst_ID
                where d.OperateDtl_ID = p_LineID and h.Code_Type in ('DB', 'DR')),
         other as (select o.OperateMst_ID from OperateMst o join l on l.Code_Type = 'DB'
                    where o.Code_Type = 'DR' and o.Original_No = l.Operate_No and o.TransferDept_ID = l.Department_ID
                   union all
                   select o.OperateMst_ID from OperateMst o join l on l.Code_Type = 'DR'
                    where o.Code_Type = 'DB' and o.Department_ID = l.TransferDept_ID and o.Operate_No = l.Original_No),
         mine as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                    from OperateDtl d join l on d.OperateMst_ID = l.OperateMst_ID),
         theirs as (select d.OperateDtl_ID, row_number() over (order by d.Record_Number) as n
                      from OperateDtl d join other on d.OperateMst_ID = other.OperateMst_ID)
    select theirs.OperateDtl_ID from mine join theirs using (n) join l on l.OperateDtl_ID = mine.OperateDtl_ID
$$;

-- A transfer-out's transfer-in is found by the sender's number.
create index if not exists ix_OperateMst_Original on OperateMst (Original_No) where Code_Type = 'DR';

-- How many events one step of the queue books under a stock row's lock.
create or replace function udf_ReplayBudget()
returns integer
language sql
immutable
as $$
    select 250
$$;

-- Books the history of a locked stock row again from its event p_From on, at most p_Budget
-- events: each by the cost rule from the state the one before it left, worked out in one pass in
-- memory; what changed is then written with one statement per table (history, line costs,
-- re-pricing records). A transfer-in comes in at its transfer-out's cost, and a transfer-out
-- whose cost changed queues its transfer-in's row from that event. When the history is through,
-- the stock row takes the last event's figures and o_Next is null; otherwise o_Next is the
-- event to go on from.
create or replace function udf_ReplayStore(p_StoreID varchar, p_From bigint, p_Budget integer,
                                           out o_Next bigint, out o_Booked integer)
language plpgsql
as $$
declare
    e       record;
    st      record;
    v_std   numeric;
    v_last  bigint;
    v_qty   numeric := 0;
    v_price numeric := 0;
    v_value numeric := 0;
    n       integer := 0;
    k       integer := 0;
    r       integer := 0;
    t       integer := 0;
    v_move  bigint[] := '{}';
    v_cost  numeric[] := '{}';
    v_amount numeric[] := '{}';
    v_revalue numeric[] := '{}';
    v_after_qty numeric[] := '{}';
    v_after_price numeric[] := '{}';
    v_after_value numeric[] := '{}';
    v_line  varchar[] := '{}';
    v_line_cost numeric[] := '{}';
    v_out   varchar[] := '{}';
    v_in    varchar[] := '{}';
    v_in_price numeric[] := '{}';
    v_change varchar[] := '{}';
    v_change_qty numeric[] := '{}';
    v_change_from_price numeric[] := '{}';
    v_change_from_value numeric[] := '{}';
    v_change_to_value numeric[] := '{}';
    v_change_dif numeric[] := '{}';
begin
    o_Booked := 0;
    select v.After_Qty, v.After_Price, v.After_Amount into v_qty, v_price, v_value
      from StoreMove v where v.Store_ID = p_StoreID and v.Post_No < p_From
     order by v.Post_No desc limit 1;
    if not found then
        v_qty := 0; v_price := 0; v_value := 0;
    end if;
    select coalesce(t.Std_Price, 0) into v_std
      from Store s left join Material t on t.Material_ID = s.Material_ID
     where s.Store_ID = p_StoreID;
    for e in select v.Post_No, v.OperateDtl_ID, v.ChangePrice_ID, v.Qty, v.Cost_Price, v.Amount,
                    v.Revalue_Amount, v.After_Qty, v.After_Price, v.After_Amount, h.Code_Type, l.Price,
                    c.To_Price, c.Qty as Change_Qty, c.From_Price, c.From_Amount, c.To_Amount, c.Dif_Amount,
                    case when h.Code_Type = 'DR'
                         then coalesce((select o.Cost_Price from OperateDtl o
                                         where o.OperateDtl_ID = udf_TransferPairedLine(l.OperateDtl_ID)), l.Price)
                         else udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, l.Qty, l.Price) end as Own_Cost
               from (select * from StoreMove v
                      where v.Store_ID = p_StoreID and v.Post_No >= p_From
                      order by v.Post_No limit p_Budget) v
               left join OperateDtl l on l.OperateDtl_ID = v.OperateDtl_ID
               left join OperateMst h on h.OperateMst_ID = l.OperateMst_ID
               left join ChangePrice c on c.ChangePrice_ID = v.ChangePrice_ID
              order by v.Post_No
    loop
        o_Booked := o_Booked + 1;
        v_last := e.Post_No;
        if e.ChangePrice_ID is not null then
            st := udf_RepriceStep(v_qty, v_value, e.To_Price);
        else
            st := udf_StockStep(v_qty, v_price, v_value, e.Qty, e.Own_Cost, v_std);
        end if;
        if (st.o_cost, st.o_amount, st.o_revalue, st.o_qty, st.o_price, st.o_value)
           is distinct from (e.Cost_Price, e.Amount, e.Revalue_Amount, e.After_Qty, e.After_Price, e.After_Amount) then
            n := n + 1;
            v_move[n] := e.Post_No; v_cost[n] := st.o_cost; v_amount[n] := st.o_amount;
            v_revalue[n] := st.o_revalue; v_after_qty[n] := st.o_qty; v_after_price[n] := st.o_price;
            v_after_value[n] := st.o_value;
        end if;
        if e.ChangePrice_ID is not null then
            if (e.Change_Qty, e.From_Price, e.From_Amount, e.To_Amount, e.Dif_Amount)
               is distinct from (v_qty, v_price, v_value, st.o_value, st.o_revalue) then
                r := r + 1;
                v_change[r] := e.ChangePrice_ID; v_change_qty[r] := v_qty; v_change_from_price[r] := v_price;
                v_change_from_value[r] := v_value; v_change_to_value[r] := st.o_value;
                v_change_dif[r] := st.o_revalue;
            end if;
        else
            if st.o_cost is distinct from e.Cost_Price then
                k := k + 1;
                v_line[k] := e.OperateDtl_ID; v_line_cost[k] := st.o_cost;
                if e.Code_Type = 'DB' then
                    v_out := v_out || e.OperateDtl_ID;
                end if;
            end if;
            if e.Code_Type = 'DR' and e.Own_Cost is distinct from e.Price then
                t := t + 1;
                v_in[t] := e.OperateDtl_ID; v_in_price[t] := e.Own_Cost;
            end if;
        end if;
        v_qty := st.o_qty; v_price := st.o_price; v_value := st.o_value;
    end loop;

    update StoreMove v
       set Cost_Price = x.Cost, Amount = x.Amount, Revalue_Amount = x.Revalue,
           After_Qty = x.After_Qty, After_Price = x.After_Price, After_Amount = x.After_Amount
      from unnest(v_move, v_cost, v_amount, v_revalue, v_after_qty, v_after_price, v_after_value)
           as x (Post_No, Cost, Amount, Revalue, After_Qty, After_Price, After_Amount)
     where v.Post_No = x.Post_No;
    update ChangePrice c
       set Qty = x.Qty, From_Price = x.From_Price, From_Amount = x.From_Amount, To_Amount = x.To_Amount,
           Dif_Amount = x.Dif_Amount
      from unnest(v_change, v_change_qty, v_change_from_price, v_change_from_value, v_change_to_value, v_change_dif)
           as x (ChangePrice_ID, Qty, From_Price, From_Amount, To_Amount, Dif_Amount)
     where c.ChangePrice_ID = x.ChangePrice_ID;
    update OperateDtl d
       set Cost_Price = x.Cost
      from unnest(v_line, v_line_cost) as x (OperateDtl_ID, Cost)
     where d.OperateDtl_ID = x.OperateDtl_ID;
    -- a transfer-in is priced at what its goods cost the sender
    update OperateDtl d
       set Price = x.Price, Amount = round(d.Qty * x.Price, 6)
      from unnest(v_in, v_in_price) as x (OperateDtl_ID, Price)
     where d.OperateDtl_ID = x.OperateDtl_ID;
    if cardinality(v_out) > 0 then
        insert into StoreReplay (Store_ID, From_No)
        select v.Store_ID, min(v.Post_No)
          from unnest(array(select udf_TransferPairedLine(o) from unnest(v_out) as o)) as i (OperateDtl_ID)
          join OperateDtl d on d.OperateDtl_ID = i.OperateDtl_ID
          join StoreMove v on v.Post_No = d.Post_No
         group by v.Store_ID;
    end if;

    if v_last is not null then
        select min(v.Post_No) into o_Next from StoreMove v where v.Store_ID = p_StoreID and v.Post_No > v_last;
    end if;
    if o_Next is null then
        update Store set Qty = v_qty, Price = v_price, Amount = v_value
         where Store_ID = p_StoreID and (Qty, Price, Amount) is distinct from (v_qty, v_price, v_value);
    end if;
end
$$;

-- One step of the queue for a stock row the caller has locked: its history is booked again from
-- the earliest event queued for it, at most p_Budget events, and the rest is queued again. Only
-- the entries read here are deleted: one queued meanwhile (a transfer-out of another row whose
-- cost changed) stays for the next step. Returns the number of events booked.
create or replace function udf_ReplayStep(p_StoreID varchar, p_Budget integer)
returns integer
language plpgsql
as $$
declare
    v_ids  bigint[];
    v_from bigint;
    r      record;
begin
    select array_agg(StoreReplay_ID), min(From_No) into v_ids, v_from
      from StoreReplay where Store_ID = p_StoreID;
    if v_from is null then
        return 0;
    end if;
    r := udf_ReplayStore(p_StoreID, v_from, p_Budget);
    delete from StoreReplay where StoreReplay_ID = any (v_ids);
    if r.o_Next is not null then
        insert into StoreReplay (Store_ID, From_No) values (p_StoreID, r.o_Next);
    end if;
    return r.o_Booked;
end
$$;

-- Takes a posted document's lines out of their stock rows' histories: under the rows' locks,
-- taken in the one order, its events are deleted and the rows' quantities and values follow at
-- once; the later events are queued and booked again within one budget here, first on the
-- document's own rows, then on any queued row whose lock is free at once (never waiting for
-- one out of order). What is left is booked by usp_RunStockReplay after the commit.
create or replace function udf_UnbookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    v_stores varchar[];
    v_tried  varchar[];
    v_row    varchar;
    v_left   integer := udf_ReplayBudget();
begin
    select array_agg(s.Store_ID order by s.Department_ID, s.Material_ID, s.Color, s.Spec) into v_stores
      from Store s
     where s.Store_ID in (select v.Store_ID from StoreMove v join OperateDtl l on l.Post_No = v.Post_No
                           where l.OperateMst_ID = p_OperateMstID);
    perform 1 from Store where Store_ID = any (v_stores)
      order by Department_ID, Material_ID, Color, Spec for update;
    with gone as (
        delete from StoreMove v using OperateDtl l
         where l.Post_No = v.Post_No and l.OperateMst_ID = p_OperateMstID
        returning v.Store_ID, v.Post_No, v.Qty, v.Amount + v.Revalue_Amount as Value),
    moved as (
        select Store_ID, min(Post_No) as From_No, sum(Qty) as Qty, sum(Value) as Value from gone group by Store_ID),
    queued as (
        insert into StoreReplay (Store_ID, From_No) select Store_ID, From_No from moved)
    update Store s
       set Qty = s.Qty - m.Qty, Amount = s.Amount - m.Value
      from moved m
     where s.Store_ID = m.Store_ID;

    v_tried := coalesce(v_stores, '{}');
    foreach v_row in array v_tried loop
        exit when v_left <= 0;
        v_left := v_left - udf_ReplayStep(v_row, v_left);
    end loop;
    loop
        exit when v_left <= 0;
        select q.Store_ID into v_row from StoreReplay q
         where q.Store_ID <> all (v_tried) order by q.StoreReplay_ID limit 1;
        exit when not found;
        v_tried := v_tried || v_row;
        perform 1 from Store where Store_ID = v_row for update skip locked;
        if found then
            v_left := v_left - udf_ReplayStep(v_row, v_left);
        end if;
    end loop;
end
$$;

-- The transfer-ins that the transfer-outs of a stock row lead to, from its events p_From up to
-- p_Upto (null: to the end of its history): the destination row and the transfer-in's event. The
-- row's events in the range come from its history's index, each line and its pair by their keys.
create or replace function udf_TransferInsFrom(p_StoreID varchar, p_From bigint, p_Upto bigint)
returns table (Store_ID varchar, Post_No bigint)
language plpgsql
stable
as $$
begin
    return query
    select i.Store_ID, i.Post_No
      from StoreMove o
      join OperateDtl d on d.OperateDtl_ID = o.OperateDtl_ID
      join OperateMst h on h.OperateMst_ID = d.OperateMst_ID and h.Code_Type = 'DB' and h.Is_Hung = false
      join OperateDtl x on x.OperateDtl_ID = udf_TransferPairedLine(d.OperateDtl_ID)
      join StoreMove i on i.Post_No = x.Post_No
     where o.Store_ID = p_StoreID and o.Post_No >= p_From and (p_Upto is null or o.Post_No < p_Upto);
end
$$;

-- The stock rows whose costs are still to be booked again, each from the first event that may
-- change: the queued rows, and every row that a transfer-out in such a range leads to, from its
-- earliest such transfer-in on (that row has no entry of its own until the queue reaches the
-- transfer-out). A worklist of ranges: each row's history is read from where it is first reached
-- to its end, and when a row is reached earlier later on, only the part before the range already
-- read; so each event is read once, however many ways lead to it.
create or replace function udf_StockPending()
returns table (Store_ID varchar, From_No bigint)
language plpgsql
stable
as $$
declare
    v_row  varchar[];   -- each row reached, and the event it is pending from
    v_from bigint[];
    w_row  varchar[];   -- the ranges still to read: events w_from up to w_upto (null: the end)
    w_from bigint[];
    w_upto bigint[];
begin
    select coalesce(array_agg(q.Store_ID), '{}'), coalesce(array_agg(q.From_No), '{}') into v_row, v_from
      from (select q.Store_ID, min(q.From_No) as From_No from StoreReplay q group by q.Store_ID) q;
    w_row := v_row;
    w_from := v_from;
    w_upto := array_fill(null::bigint, array[cardinality(v_row)]);
    while cardinality(w_row) > 0 loop
        -- the rows the ranges reach earlier than before, and the range newly pending on each
        select coalesce(array_agg(f.Store_ID), '{}'), coalesce(array_agg(f.Post_No), '{}'), coalesce(array_agg(k.From_No), '{}')
          into w_row, w_from, w_upto
          from (select t.Store_ID, min(t.Post_No) as Post_No
                  from unnest(w_row, w_from, w_upto) w (Store_ID, From_No, Upto)
                 cross join lateral udf_TransferInsFrom(w.Store_ID, w.From_No, w.Upto) t
                 group by t.Store_ID) f
          left join unnest(v_row, v_from) k (Store_ID, From_No) on k.Store_ID = f.Store_ID
         where k.From_No is null or f.Post_No < k.From_No;
        select coalesce(array_agg(coalesce(w.Store_ID, k.Store_ID)), '{}'),
               coalesce(array_agg(coalesce(w.From_No, k.From_No)), '{}')
          into v_row, v_from
          from unnest(v_row, v_from) k (Store_ID, From_No)
          full join unnest(w_row, w_from) w (Store_ID, From_No) on w.Store_ID = k.Store_ID;
    end loop;
    return query select r.Store_ID, r.From_No from unnest(v_row, v_from) r (Store_ID, From_No);
end
$$;

create or replace view uv_StockPending as
select Store_ID, From_No from udf_StockPending();

-- Whether a document has a line whose event lies in a pending range: its cost, and a
-- transfer-in's price and amount, may still change.
create or replace function udf_DocumentPending(p_OperateMstID varchar)
returns boolean
language sql
stable
as $$
    select exists (select 1
                     from OperateDtl l
                     join StoreMove v on v.Post_No = l.Post_No
                     join uv_StockPending p on p.Store_ID = v.Store_ID and p.From_No <= v.Post_No
                    where l.OperateMst_ID = p_OperateMstID)
$$;

-- One step of the queue in a transaction of its own: a queued stock row is locked alone and
-- booked for one budget. A row another session holds is passed over, or waited for a second
-- when every queued row is held. Returns the stock rows still queued, the rows this step booked
-- (1 when it took a row, whatever was left of its history, else 0) and the queued rows it found
-- held by other sessions past the wait (0 when it took one). The back office calls it until
-- nothing is queued or every queued row is held, and then counts uv_StockPending.
create or replace function usp_RunStockReplay()
returns table (Queued integer, Booked integer, Held integer)
language plpgsql
as $$
declare
    v_row  varchar;
    v_held integer := 0;
begin
    delete from StoreReplay q where not exists (select 1 from Store s where s.Store_ID = q.Store_ID);
    select s.Store_ID into v_row
      from StoreReplay q join Store s on s.Store_ID = q.Store_ID
     order by q.StoreReplay_ID limit 1
       for update of s skip locked;
    if not found then
        select q.Store_ID into v_row from StoreReplay q order by q.StoreReplay_ID limit 1;
        begin
            perform set_config('lock_timeout', '1s', true);
            perform 1 from Store where Store_ID = v_row for update;
        exception when lock_not_available then
            v_row := null;
            select count(distinct q.Store_ID) into v_held from StoreReplay q;
        end;
    end if;
    if v_row is not null then
        perform udf_SetDocumentGate(true);
        perform udf_ReplayStep(v_row, udf_ReplayBudget());
        perform udf_SetDocumentGate(false);
    end if;
    return query select count(distinct q.Store_ID)::integer, (v_row is not null)::integer, v_held
                   from StoreReplay q;
end
$$;

-- Stock: the cost rule, the month totals of the history and booking a document's lines.

-- The cost rule of one movement of m (signed, into the warehouse) on a stock row holding q at
-- cost price p worth a. p_own is the line's own unit cost for goods coming in at their own cost,
-- null for a movement at the row's cost price; p_std prices a row that was never priced.
create or replace function udf_StockStep(q numeric, p numeric, a numeric, m numeric, p_own numeric, p_std numeric,
                                         out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                         out o_qty numeric, out o_price numeric, out o_value numeric)
language plpgsql
immutable
as $$
declare
    v_unpriced boolean := q = 0 and p = 0;
begin
    o_cost := round(greatest(coalesce(case when p_own is not null then p_own
                                           when v_unpriced then p_std
                                           else p end, 0), 0), 6);
    o_amount := round(m * o_cost, 6);
    o_qty := q + m;
    if p_own is not null and q > 0 then
        o_value := a + o_amount;
        o_price := greatest(round(o_value / o_qty, 6), 0);
    elsif p_own is not null then
        -- from zero or below: goods sold short are revalued at the cost they came in at
        o_price := o_cost;
        o_value := round(o_qty * o_cost, 6);
    else
        o_price := case when v_unpriced then o_cost else p end;
        o_value := a + o_amount;
    end if;
    if o_qty = 0 then
        o_value := 0;
    end if;
    o_revalue := o_value - a - o_amount;
end
$$;

-- A re-pricing to p_to of a stock row holding q worth a.
create or replace function udf_RepriceStep(q numeric, a numeric, p_to numeric,
                                           out o_cost numeric, out o_amount numeric, out o_revalue numeric,
                                           out o_qty numeric, out o_price numeric, out o_value numeric)
language sql
immutable
as $$
    select p_to, 0::numeric, round(q * p_to, 6) - a, q, p_to, round(q * p_to, 6)
$$;

-- The unit cost a line brings its goods in at (GS, RK, DR moving goods in), else null.
create or replace function udf_OwnCost(p_CodeType varchar, p_StoreDir integer, p_Discount numeric,
                                       p_Qty numeric, p_Price numeric)
returns numeric
language sql
immutable
as $$
    select case when p_CodeType in ('GS', 'RK', 'DR') and p_StoreDir * p_Qty > 0
                then coalesce(p_Price, 0)
                     * case when p_CodeType = 'GS' then coalesce(p_Discount, 100) / 100 else 1 end
           end
$$;

-- Taking a document back rewrites the later events of its rows and the costs of their lines:
-- room left on each page lets those updates stay off the indexes (heap-only tuples).
alter table StoreMove set (fillfactor = 80);
alter table OperateDtl set (fillfactor = 90);

-- StoreMonth follows every change of the history, once per statement and month touched: a
-- replay that rewrites thousands of events corrects each month row once. A month row is made
-- by the first event of its month; changes that cancel out write nothing.
create or replace function udf_KeepStoreMonth()
returns trigger
language plpgsql
as $$
begin
    if tg_op = 'INSERT' then
        insert into StoreMonth (Store_ID, Department_ID, Month, Qty, Amount)
        select Store_ID, Department_ID, date_trunc('month', Operate_Date)::date, sum(Qty),
               sum(Amount + Revalue_Amount)
          from new_rows
         group by 1, 2, 3
         order by 1, 3
        on conflict (Store_ID, Month) do update
            set Qty = StoreMonth.Qty + excluded.Qty, Amount = StoreMonth.Amount + excluded.Amount;
    elsif tg_op = 'DELETE' then
        update StoreMonth n
           set Qty = n.Qty - c.Qty, Amount = n.Amount - c.Amount
          from (select Store_ID, date_trunc('month', Operate_Date)::date as Month, sum(Qty) as Qty,
                       sum(Amount + Revalue_Amount) as Amount
                  from old_rows group by 1, 2) c
         where n.Store_ID = c.Store_ID and n.Month = c.Month and (c.Qty <> 0 or c.Amount <> 0);
    else
        insert into StoreMonth (Store_ID, Department_ID, Month, Qty, Amount)
        select Store_ID, Department_ID, Month, sum(Qty), sum(Amount)
          from (select Store_ID, Department_ID, date_trunc('month', Operate_Date)::date as Month, Qty,
                       Amount + Revalue_Amount as Amount
                  from new_rows
                union all
                select Store_ID, Department_ID, date_trunc('month', Operate_Date)::date, -Qty,
                       -(Amount + Revalue_Amount)
                  from old_rows) c
         group by 1, 2, 3
        having sum(Qty) <> 0 or sum(Amount) <> 0
         order by 1, 3
        on conflict (Store_ID, Month) do update
            set Qty = StoreMonth.Qty + excluded.Qty, Amount = StoreMonth.Amount + excluded.Amount;
    end if;
    return null;
end
$$;

create trigger tr_StoreMove_Month after insert on StoreMove
    referencing new table as new_rows for each statement execute function udf_KeepStoreMonth();
create trigger tr_StoreMove_MonthDelete after delete on StoreMove
    referencing old table as old_rows for each statement execute function udf_KeepStoreMonth();
create trigger tr_StoreMove_MonthChange after update on StoreMove
    referencing old table as old_rows new table as new_rows
    for each statement execute function udf_KeepStoreMonth();

-- Books the lines of a posted document onto the end of their stock rows' histories. The stock
-- rows are made or locked first, in the order warehouse, material, colour, spec, so that
-- postings of the same goods queue up instead of deadlocking; the events are worked out in
-- memory and written with one statement per table, their Post_No drawn in that order under the
-- rows' locks, so a row's history is numbered in the order it was booked.
create or replace function udf_BookStock(p_OperateMstID varchar)
returns void
language plpgsql
as $$
declare
    h       OperateMst%rowtype;
    l       record;
    st      record;
    n       integer := 0;
    v_store varchar(38);
    q       numeric;
    p       numeric;
    a       numeric;
    v_line  varchar[] := '{}';
    v_row   varchar[] := '{}';
    v_dept  varchar[] := '{}';
    v_qty   numeric[] := '{}';
    v_cost  numeric[] := '{}';
    v_amount numeric[] := '{}';
    v_revalue numeric[] := '{}';
    v_after_qty numeric[] := '{}';
    v_after_price numeric[] := '{}';
    v_after_value numeric[] := '{}';
begin
    select * into h from OperateMst where OperateMst_ID = p_OperateMstID;
    insert into Store (Department_ID, Material_ID, Color, Spec)
    select distinct h.Department_ID, Material_ID, Color, Spec
      from OperateDtl
     where OperateMst_ID = p_OperateMstID
     order by 2, 3, 4
    -- a row there already is locked, not written: its one new version comes with its figures
    on conflict (Department_ID, Material_ID, Color, Spec) do update set Qty = Store.Qty where false;

    for l in select d.OperateDtl_ID, h.Store_Dir * d.Qty as Move,
                    udf_OwnCost(h.Code_Type, h.Store_Dir, h.Discount, d.Qty, d.Price) as Own_Cost,
                    s.Store_ID, s.Department_ID, s.Qty, s.Price, s.Amount, coalesce(m.Std_Price, 0) as Std_Price
               from OperateDtl d
               join Store s on s.Department_ID = h.Department_ID and s.Material_ID = d.Material_ID
                           and s.Color = d.Color and s.Spec = d.Spec
               left join Material m on m.Material_ID = d.Material_ID
              where d.OperateMst_ID = p_OperateMstID
              order by d.Material_ID, d.Color, d.Spec, d.Record_Number
    loop
        if l.Store_ID is distinct from v_store then
            v_store := l.Store_ID; q := l.Qty; p := l.Price; a := l.Amount;
        end if;
        st := udf_StockStep(q, p, a, l.Move, l.Own_Cost, l.Std_Price);
        n := n + 1;
        v_line[n] := l.OperateDtl_ID; v_row[n] := l.Store_ID; v_dept[n] := l.Department_ID;
        v_qty[n] := l.Move; v_cost[n] := st.o_cost; v_amount[n] := st.o_amount;
        v_revalue[n] := st.o_revalue; v_after_qty[n] := st.o_qty; v_after_price[n] := st.o_price;
        v_after_value[n] := st.o_value;
        q := st.o_qty; p := st.o_price; a := st.o_value;
    end loop;

    -- each line keeps its cost and the number of its event
    with booked as (
        insert into StoreMove (Store_ID, Department_ID, Operate_Date, OperateDtl_ID, Qty, Cost_Price,
                               Amount, Revalue_Amount, After_Qty, After_Price, After_Amount)
        select e.Store_ID, e.Department_ID, h.Operate_Date, e.Line, e.Qty, e.Cost, e.Amount, e.Revalue,
               e.After_Qty, e.After_Price, e.After_Amount
          from unnest(v_row, v_dept, v_line, v_qty, v_cost, v_amount, v_revalue, v_after_qty, v_after_price,
                      v_after_value) with ordinality
               as e (Store_ID, Department_ID, Line, Qty, Cost, Amount, Revalue, After_Qty, After_Price,
                     After_Amount, Ord)
         order by e.Ord
        returning OperateDtl_ID, Post_No, Cost_Price)
    update OperateDtl d
       set Cost_Price = b.Cost_Price, Post_No = b.Post_No
      from booked b
     where d.OperateDtl_ID = b.OperateDtl_ID;
    -- the last event of each row is what the row holds now
    update Store s
       set Qty = e.After_Qty, Price = e.After_Price, Amount = e.After_Amount
      from (select distinct on (x.Store_ID) x.Store_ID, x.After_Qty, x.After_Price, x.After_Amount
              from unnest(v_row, v_after_qty, v_after_price, v_after_value) with ordinality
                   as x (Store_ID, After_Qty, After_Price, After_Amount, Ord)
             order by x.Store_ID, x.Ord desc) e
     where s.Store_ID = e.Store_ID;
end
$$;
